#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// What a question answered when a widget received its first paint event,
// and how many paint events it received while watched.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget* widget, std::function<int()> question)
        : m_widget(widget), m_question(std::move(question))
    {
        widget->installEventFilter(this);
    }
    ~FirstPaintWatch() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    // The answer at the first paint; -1 before one came.
    int atFirstPaint() const { return m_answer; }
    int paints() const { return m_paints; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_paints++ == 0)
            m_answer = m_question();
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<int()> m_question;
    int m_paints = 0;
    int m_answer = -1;
};
