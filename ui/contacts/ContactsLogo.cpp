/*
 * Turns the frame's background white through its palette and paints the logo unscaled in the
 * middle, loading it on each paint.
 */
#include "ui/contacts/ContactsLogo.h"

#include "ui/kit/SkinManager.h"

#include <QPainter>

CContactsLogo::CContactsLogo(QWidget* parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void CContactsLogo::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const QString path = QStringLiteral(":/Image/AddressBox/logo_blank.png");
    const QImage logo(path);
    if (logo.isNull())
        return;
    QPainter painter(this);
    // A frame smaller than the logo gives negative offsets, cropping the picture evenly.
    const QPoint at((width() - logo.width()) / 2, (height() - logo.height()) / 2);
    painter.drawImage(at, logo);
}
