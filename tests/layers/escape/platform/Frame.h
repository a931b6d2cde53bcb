// Stands for a header of the platform, for the relative includes beside it.
