#include "model/store/SqlStatement.h"

#include <cstring>
#include <utility>

CSqlStatement::CSqlStatement(const QString& sql)
    : m_sql(sql.toStdString())
{
}

CSqlStatement::CSqlStatement(const std::wstring& sql)
    : m_sql(QString::fromStdWString(sql).toStdString())
{
}

CSqlStatement::CSqlStatement(const char* sql)
    : m_sql(sql)
{
}

CSqlStatement::CSqlStatement(std::string sql)
    : m_sql(std::move(sql))
{
}

void CSqlStatement::setSql(const QString& sql)
{
    m_sql = sql.toStdString();
    for (Binding& b : m_bindings)
        b.position = -1;
}

CSqlStatement::Binding& CSqlStatement::slot(const char* name)
{
    // A statement bound again for the next row names its values in the same
    // order: the slot after the last one used is tried first.
    if (m_next < m_bindings.size() && std::strcmp(m_bindings[m_next].placeholder.c_str() + 1, name) == 0)
        return m_bindings[m_next++];
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (std::strcmp(m_bindings[i].placeholder.c_str() + 1, name) == 0) {
            m_next = i + 1;
            return m_bindings[i];
        }
    }
    m_next = m_bindings.size() + 1;
    // Most statements bind a few values: room for four first (a larger
    // block per statement would also make malloc sort its free lists on
    // every statement of a page read).
    if (m_bindings.empty())
        m_bindings.reserve(4);
    m_bindings.emplace_back();
    m_bindings.back().placeholder.reserve(std::strlen(name) + 1);
    m_bindings.back().placeholder.push_back(':');
    m_bindings.back().placeholder.append(name);
    return m_bindings.back();
}

void encodeUtf8(const std::wstring& value, std::string& out)
{
    // Room for the longest form first, written through a pointer, then cut
    // to what was written: no check of the capacity per byte.
    out.resize(value.size() * 4);
    char* p = out.data();
    for (const wchar_t wc : value) {
        auto cp = static_cast<std::uint32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD; // no character: the replacement character, as Qt writes it
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void CSqlStatement::bindText(const char* name, const std::wstring& value)
{
    // Encoded in place: a statement bound again for every row of a loop
    // reuses the text's storage.
    Binding& b = slot(name);
    b.type = ValueType::Text;
    b.integer = 0;
    encodeUtf8(value, b.text);
}

void CSqlStatement::bindText(const char* name, const QString& value)
{
    bindText(name, value.toStdString());
}

void CSqlStatement::bindText(const char* name, std::string utf8Value)
{
    Binding& b = slot(name);
    b.type = ValueType::Text;
    b.text = std::move(utf8Value);
    b.integer = 0;
}

void CSqlStatement::bindInt(const char* name, std::int32_t value)
{
    bindInt64(name, value);
}

void CSqlStatement::bindLong(const char* name, std::int32_t value)
{
    bindInt64(name, value);
}

void CSqlStatement::bindInt64(const char* name, std::int64_t value)
{
    Binding& b = slot(name);
    b.type = ValueType::Integer;
    b.integer = value;
    b.text.clear();
}

void CSqlStatement::bindNull(const char* name)
{
    Binding& b = slot(name);
    b.type = ValueType::Null;
    b.integer = 0;
    b.text.clear();
}
