#pragma once
#include <istream>
#include <string>
#include <vector>

class Session;

// Plays the scripted session the options name (one command a line, README "Scripted sessions"),
// then the screenshot they ask for; returns the exit code. Commands the session does not know go
// to its client.
int RunScript(Session& session);

// Plays script lines from `in` on a session already started; `name` heads its messages. With
// `dumps`, `dump` needs no FILE and its state goes there instead; with `error`, the message of a
// failed line is kept there as well as said; `linesRead` counts the lines of a run that went well.
int RunScriptLines(Session& session, std::istream& in, const std::string& name,
                   std::vector<std::string>* dumps = nullptr, std::string* error = nullptr, int* linesRead = nullptr);
