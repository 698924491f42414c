#pragma once

#include "ui/kit/Label.h"

class QMovie;

// A label that plays an animation, such as a loading spinner. The movie
// belongs to its parent object, not to the control.
class CGifControl : public CLabel
{
    Q_OBJECT

public:
    CGifControl(const QString& fileName, const QByteArray& format, QObject* movieParent);
    explicit CGifControl(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setFileName(const QString& fileName);
    void start();
    // Stops on the current frame; hides the control when asked.
    void stop(bool hide);
    QMovie* movie() const { return m_movie; }

private:
    QMovie* m_movie = nullptr;
};
