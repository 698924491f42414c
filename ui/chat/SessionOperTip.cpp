/*
 * Paints a coloured strip, 20 pixels high, with a centred line of text and a close button. It
 * watches its parent and takes over the parent's width at each resize; the constructor sets no
 * width, so the first one comes with the first resize after it. The close button is wired straight
 * to close() and no signal of the strip's own reports it.
 */
#include "ui/chat/SessionOperTip.h"

#include "ui/chat/ChatLook.h"
#include "ui/kit/ControlNames.h"
#include "ui/kit/Label.h"
#include "ui/kit/PushButton.h"

#include <QEvent>
#include <QBoxLayout>
#include <QPainter>

CSessionOperTip::CSessionOperTip(QWidget* parent)
    : CHBoxLayout(parent)
{
    if (parent)
        parent->installEventFilter(this);
    setFixedHeight(20);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    // As wide as the close box on the right, so the text is centred on the whole strip and not
    // only on the space left of the button.
    addSpacing(20);
    m_label = new CLabel(this);
    m_label->setOpenExternalLinks(false);
    m_label->setAlignment(Qt::AlignCenter);
    ChatLook::setFont(m_label, 12);
    addWidget(m_label, 1, Qt::AlignCenter);
    auto* closeBox = new CHBoxLayout(this);
    closeBox->setFixedWidth(20);
    auto* close = new CPushButton(closeBox);
    close->setKeepClicks(true);
    close->setAccessibleName(ControlNames::close());
    const QString root = ChatLook::imageRoot() + QStringLiteral("/SessionView/");
    const QPixmap normal(root + QStringLiteral("tip_close_n.png"));
    close->setFixedSize(normal.size());
    // The button has the size of the normal picture, and border-image stretches the hover and
    // pressed pictures to that same size.
    close->setStyleSheet(QStringLiteral("QPushButton{border:none;border-image:url(%1);}"
                                        "QPushButton:hover{border-image:url(%2);}"
                                        "QPushButton:pressed{border-image:url(%3);}")
                             .arg(root + QStringLiteral("tip_close_n.png"), root + QStringLiteral("tip_close_h.png"),
                                  root + QStringLiteral("tip_close_p.png")));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    closeBox->addWidget(close);
    closeBox->addStretch();
    addWidget(closeBox);
}

void CSessionOperTip::setText(const QString& text)
{
    m_label->setText(text);
}

QString CSessionOperTip::text() const
{
    return m_label->fullText();
}

bool CSessionOperTip::eventFilter(QObject* watched, QEvent* event)
{
    // Only the width follows the parent; position and height stay as they are. The event is then
    // passed on to the base class.
    if (event->type() == QEvent::Resize && parentWidget())
        setFixedWidth(parentWidget()->width());
    return CHBoxLayout::eventFilter(watched, event);
}

void CSessionOperTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xfb, 0xdf, 0x91));
}
