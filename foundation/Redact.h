#pragma once

#include <QString>
#include <string>

// Blanks secrets in a text before it reaches a log: the values of secret JSON
// keys (password, ticket, key, accessToken, access_token, token, id_token,
// refresh_token, NNHelpAuthCode, nnspw, the device identity mac and any key
// ending in "password"),
// also inside JSON that travels escaped in another JSON string, and the values
// of secret URL or form parameters (ticket, mac, accessToken, token and the
// other token names). Key names match without regard to case. Everything else is
// left byte for byte as it was; redacting twice changes nothing.
QString redactSecrets(const QString& text);
// Whether the text names any secret at all; redactSecrets leaves a text
// without one as it is. A plain pass over the text, without Qt's expressions.
bool mayHoldSecret(const QString& text);

// The same for UTF-8 bytes. Bytes that are not valid UTF-8 pass through untouched.
std::string redactSecretsUtf8(const std::string& text);
// mayHoldSecret for UTF-8 bytes: whether redactSecretsUtf8 could change them.
bool mayHoldSecretUtf8(const char* data, size_t size);
