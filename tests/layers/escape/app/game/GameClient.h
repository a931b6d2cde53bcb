// Stands for a header of the programs, for the relative includes beside it.
