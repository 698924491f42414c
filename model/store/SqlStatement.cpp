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
}

CSqlStatement::Binding& CSqlStatement::slot(const char* name)
{
    for (Binding& b : m_bindings) {
        if (std::strcmp(b.placeholder.c_str() + 1, name) == 0)
            return b;
    }
    if (m_bindings.empty())
        m_bindings.reserve(12); // the widest statement of the store binds 22 values; most bind a few
    m_bindings.emplace_back();
    m_bindings.back().placeholder.reserve(std::strlen(name) + 1);
    m_bindings.back().placeholder.push_back(':');
    m_bindings.back().placeholder.append(name);
    return m_bindings.back();
}

void CSqlStatement::bindText(const char* name, const std::wstring& value)
{
    bindText(name, QString::fromStdWString(value).toStdString());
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
