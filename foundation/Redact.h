#pragma once

#include <QString>
#include <string>

// Blanks secrets and what people wrote in a text before it reaches a log:
// - the values of secret JSON keys (password, ticket, key, accessToken,
//   access_token, token, id_token, refresh_token, NNHelpAuthCode, nnspw, the
//   device identity mac and any key ending in "password"), also inside JSON
//   that travels escaped in another JSON string;
// - the values of secret URL or form parameters (ticket, mac, accessToken,
//   token and the other token names);
// - content: the texts under "message" (a chat message's attachment: its
//   text, file name, link, position, recalled text; a friend request's
//   greeting) and "fileName" (also as a URL parameter), in JSON as it stands; an object keeps its keys,
//   numbers and ids ("id", keys ending in "Id", "attachExt"), so a log still
//   tells which message of what kind and size went where.
// Secret key names match without regard to case, content keys as written.
// Everything else is left byte for byte as it was; redacting twice changes
// nothing.
QString redactSecrets(const QString& text);
// Makes the expressions ready (compiled for this machine) ahead of the first
// text that needs them, which otherwise pays for that. Any thread.
void prepareRedaction();
// Whether the text names any secret or content key at all; redactSecrets
// leaves a text without one as it is. A plain pass over the text, without Qt's expressions.
bool mayHoldSecret(const QString& text);

// The same for UTF-8 bytes. Bytes that are not valid UTF-8 pass through untouched.
std::string redactSecretsUtf8(const std::string& text);
// mayHoldSecret for UTF-8 bytes: whether redactSecretsUtf8 could change them.
bool mayHoldSecretUtf8(const char* data, size_t size);
