#pragma once

#include "ui/chat/SessionRichItem.h"

// A video message: its still picture in the bubble with a play mark.
class CSessionVideoItem : public CSessionRichItem
{
    Q_OBJECT

public:
    explicit CSessionVideoItem(int direction, QWidget* parent = nullptr);
    void setImage(const QString& path);
    const QString& imagePath() const { return m_imagePath; }
    QWidget* playMark() const { return m_playMark; }

protected:
    QList<QWidget*> watchedParts() const override;

private:
    QString m_imagePath;
    QWidget* m_playMark = nullptr;
};
