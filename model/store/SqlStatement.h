#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The UTF-8 form of a wide text, written over out (its storage is reused);
// what is no character becomes U+FFFD, as Qt writes it.
void encodeUtf8(const std::wstring& value, std::string& out);

// One SQL statement of the account store: its text with named placeholders
// (":id", ":content", ...) and the values attached to those names. Only a
// table name ever becomes part of the text; every value is bound, so a quote
// or a separator inside a value never changes what the statement does.
class CSqlStatement {
public:
    enum class ValueType { Null, Text, Integer };

    struct Binding {
        std::string placeholder; // with the leading ':'
        ValueType type = ValueType::Null;
        std::int64_t integer = 0;
        std::string text; // UTF-8
        // The placeholder's position in the prepared statement: it depends
        // on the text alone, so it is looked up once (-1: not yet).
        mutable int position = -1;
    };

    CSqlStatement() = default;
    explicit CSqlStatement(const QString& sql);
    explicit CSqlStatement(const std::wstring& sql);
    explicit CSqlStatement(const char* sql);
    explicit CSqlStatement(std::string sql);

    const std::string& sql() const { return m_sql; }
    QString sqlText() const { return QString::fromStdString(m_sql); }
    void setSql(const QString& sql);

    // Placeholder names are given without the ':'. Binding a name twice keeps
    // the last value.
    void bindText(const char* name, const std::wstring& value);
    void bindText(const char* name, const QString& value);
    void bindText(const char* name, std::string utf8Value);
    void bindInt(const char* name, std::int32_t value);
    // "long" columns (createTime of a group, topTime of a user) are 32-bit
    // values in the stored format, whatever the platform's long is.
    void bindLong(const char* name, std::int32_t value);
    void bindInt64(const char* name, std::int64_t value);
    void bindNull(const char* name);

    const std::vector<Binding>& bindings() const { return m_bindings; }
    void clearBindings()
    {
        m_bindings.clear();
        m_next = 0;
    }

private:
    Binding& slot(const char* name);

    std::string m_sql;
    std::vector<Binding> m_bindings;
    std::size_t m_next = 0; // the slot the next bind probably names
};
