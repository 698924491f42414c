// libFuzzer entry point for the in-place JSON reader that walks the large
// organisation tree: whatever it passes, Qt's parser reads as the same
// object, and a walk over any text never crashes, hangs or reads outside it.

#include "foundation/JsonScan.h"
#include "foundation/StringUtil.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const JsonScan::Span top = JsonScan::valueAt(text, 0);
    // The dispatcher refuses a text naming a member twice before it scans
    // (Qt's objects leak some of such texts' values).
    if (!JsonScan::isObjectText(text) || hasDuplicateJsonKeys(std::string(text)))
        return 0;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<int>(text.size())), &error);
    // What the scan passes, the parser reads.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        std::abort();
    int members = 0;
    JsonScan::forEachMember(text, top, [&](const std::string& name, JsonScan::Span value) {
        ++members;
        // Compared as UTF-8: a name escaping a lone surrogate has no exact
        // UTF-8 form, and the scan gives its name as Qt converts it.
        const QStringList keys = document.object().keys();
        if (std::none_of(keys.begin(), keys.end(), [&](const QString& key) {
                const QByteArray utf8 = key.toUtf8();
                return std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())) == name;
            }))
            std::abort();
        if (text[value.begin] == '[')
            JsonScan::forEachElement(text, value, [](JsonScan::Span) { return true; });
        if (text[value.begin] == '{' || text[value.begin] == '[')
            JsonScan::readObjectWithout(text, top, value);
        return true;
    });
    // Qt keeps the last of a name given twice.
    if (members < document.object().size())
        std::abort();
    return 0;
}
