#pragma once
// The few entry points of libspeechd (speech-dispatcher's client library) the game calls, declared
// here so that building needs none of its headers: the library is opened when speech is wanted
// (platform/LateLibrary.h), and only these declarations' types are taken.
extern "C" {
struct SPDConnection;
// The connection's mode and a message's priority, as the library numbers them.
enum SpdMode { kSpdModeSingle = 0 };
enum SpdPriority { kSpdImportant = 1, kSpdMessage = 2, kSpdText = 3 };
// `address` null: SPEECHD_ADDRESS, else the user's default socket; `error`, when the connection
// fails, the library's reason (the caller frees it).
SPDConnection* spd_open2(const char* client_name, const char* connection_name, const char* user_name, int mode,
                         void* address, int autospawn, char** error);
int spd_say(SPDConnection* connection, int priority, const char* text);
int spd_set_language(SPDConnection* connection, const char* language);
void spd_close(SPDConnection* connection);
}
