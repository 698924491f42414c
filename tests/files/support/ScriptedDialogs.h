#pragma once

#include "foundation/gui/UserDialogs.h"

#include <QStringList>

// Answers every question from a script and records what was asked.
class ScriptedDialogs : public IUserDialogs
{
public:
    bool answer = true;          // what showMessage answers
    QString saveAnswer;          // what getSaveFileName answers
    QStringList messages;        // "title|text" of every showMessage and showNotice
    QStringList saveProposals;   // proposed paths of getSaveFileName

    bool showMessage(const QString& title, const QString& text, QWidget*, bool, bool, bool, const QString&,
        const QString&) override
    {
        messages.append(title + QLatin1Char('|') + text);
        return answer;
    }
    void showNotice(const QString& title, const QString& text, QWidget*) override
    {
        messages.append(title + QLatin1Char('|') + text);
    }
    QString getSaveFileName(QWidget*, const QString&, const QString& proposedPath, const QString&) override
    {
        saveProposals.append(proposedPath);
        return saveAnswer;
    }
};
