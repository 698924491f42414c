/*
 * Holds a list of phrases together with an md5 text, and copies both as one through copy().
 */
#pragma once

#include "model/DataBase.h"

#include <QStringList>

// The account's quick-reply phrases.
class CQuickReply : public CDataBase {
public:
    CQuickReply();
    CQuickReply(const CQuickReply& other);
    CQuickReply& operator=(const CQuickReply& other);
    ~CQuickReply() override;

    void copy(const CBasicData& other) override;

    std::wstring md5;
    QStringList values;
};
