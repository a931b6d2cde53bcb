#pragma once

class Session;

// Plays the scripted session the options name (one command a line, README "Scripted sessions"),
// then the screenshot they ask for; returns the exit code. Commands the session does not know go
// to its client.
int RunScript(Session& session);
