#pragma once

#include <QString>

// A user's keyword inside a LIKE pattern: "%", "_" and "\" are matched as
// themselves. Statements using it end the pattern with ESCAPE '\'.
QString escapeLikeKeyword(const QString& keyword);
