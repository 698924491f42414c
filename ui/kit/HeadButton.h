#pragma once

#include "ui/kit/Widget.h"

#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QTimer>

class CPushButton;
class QVBoxLayout;

// A round avatar: a button showing a picture masked to a circle, grey for
// people offline, that tells single clicks from double clicks. A button
// registered with the avatar registry leaves it when destroyed.
class CHeadButton : public CWidget
{
    Q_OBJECT

public:
    explicit CHeadButton(QWidget* parent = nullptr);
    ~CHeadButton() override;

    void ensureButton();
    CPushButton* button() const { return m_button; }
    QString imagePath() const { return m_imagePath; }
    QString maskPath() const { return m_maskPath; }
    QString userId() const { return m_userId; }
    void setUserId(const QString& id) { m_userId = id; }
    bool isGray() const { return m_gray; }
    // A click held back while a second one may still make it a double click.
    bool isClickPending() const { return m_clickTimer && m_clickTimer->isActive(); }
    QIcon icon() const;

    void setIconSize(const QSize& size);
    void setHeadSize(int width, int height);
    void setGray(bool gray);
    void setImage(const QImage& image, const QString& path);
    void setHead(const QString& imagePath, const QString& maskPath, const QSize& size);
    void setImagePath(const QString& path);

signals:
    void headClicked(const QString& id);
    void headClicked(QObject* button);
    void headDbClicked(const QString& id);
    void headDbClicked(QObject* button);

public slots:
    void seeingSingleClick();
    void onHeadBtnClicked();
    void onHeadBtnDbClicked();

private:
    QMutex m_mutex;
    QString m_imagePath;
    QString m_maskPath;
    CPushButton* m_button = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QString m_userId;
    bool m_gray = false;
    QTimer* m_clickTimer = nullptr;
    bool m_doubleClicked = false;
};
