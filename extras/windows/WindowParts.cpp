/*
 * Builds and skins the upper part shared by small windows. The CWindowHeader constructor lays out
 * the title row, logo and name label once, leaving the logo empty and the colours unset. setLogo
 * and loadSkin fill those in afterwards and can be called again, for example on a skin change. The
 * column stays open at its end for the window's own rows.
 */
#include "extras/windows/WindowParts.h"

#include "foundation/ImageRead.h"
#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/Frame.h"
#include "ui/kit/LabelEx.h"
#include "ui/kit/SkinManager.h"
#include "ui/kit/Widget.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QVBoxLayout>

namespace extras_windows {

namespace {
constexpr int kLogoSide = 90;
}

const char* const kFontFamily = "Microsoft YaHei";

QWidget* makeTitleRow(CFrame* frame, QWidget* parent, int height, QLabel*& title)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(20);
    title = new CLabelEx(0);
    title->setParent(row);
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch();
    // The cast is unchecked, so the frame's createTitleBar has to return a CCustomTitleBar.
    auto* buttons = static_cast<CCustomTitleBar*>(frame->createTitleBar());
    buttons->setParent(row);
    buttons->setMaxBtnVisible(false);
    buttons->setMinBtnVisible(false);
    buttons->setFixedWidth(40);
    layout->addWidget(buttons, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    // Added to the 10 px above: a border of 1 puts the buttons 11 px from the right edge. The
    // width is read once, so a later border change does not move them.
    layout->addSpacing(frame->borderWidth());
    frame->setTitleBar(row);
    return row;
}

CWindowHeader::CWindowHeader(CFrame* frame, const HeaderLook& look, const QString& title)
    : m_frame(frame)
    , m_look(look)
{
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_inner = new CWidget(frame);
    outer->addWidget(m_inner);
    m_column = new QVBoxLayout(m_inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // makeTitleRow sets m_title through its reference parameter, so this must run before the title
    // text is set.
    m_column->addWidget(makeTitleRow(frame, m_inner, look.titleHeight, m_title));
    m_title->setText(title);
    frame->setWindowTitle(title);
    m_column->addSpacing(look.logoTop);

    m_logo = new QLabel(m_inner);
    m_logo->setFixedSize(kLogoSide, kLogoSide);
    m_logo->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_column->addSpacing(look.logoBottom);

    m_name = new CLabelEx(look.nameMode);
    m_name->setParent(m_inner);
    m_name->setFixedHeight(20);
    m_column->addWidget(m_name, 0, Qt::AlignHCenter);
}

void CWindowHeader::setLogo(const QString& imagePath)
{
    if (!m_logo)
        return;
    // An icon file holds the logo at several sizes and a style sheet would
    // take its first, smallest one: the largest is scaled down instead.
    QImage best;
    // A null image counts as 0 x 0, so the first real picture replaces it. Of sizes 16, 32 and 256
    // the last wins; on equal areas the earlier one stays.
    for (const QImage& image : readIconPictures(imagePath)) {
        if (image.width() * image.height() > best.width() * best.height())
            best = image;
    }
    // A missing or unreadable file clears any earlier logo.
    if (best.isNull()) {
        m_logo->clear();
        return;
    }
    // The proportions are kept: a 256 x 128 picture becomes 90 x 45 and is centred in the label.
    m_logo->setPixmap(QPixmap::fromImage(
        best.scaled(kLogoSide, kLogoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QColor CWindowHeader::loadSkin(const QString& section)
{
    const QColor white(QStringLiteral("#ffffffff"));
    m_frame->setBorderSize(1);
    m_frame->setRadius(2);
    CSkinManager* skins = CSkinManager::instance();
    // Without a skin the border size and radius are already set, but the colours and fonts stay as
    // they were.
    if (!skins)
        return white;
    skins->setGroup(QStringLiteral("public"));
    m_frame->setBorderColor(QColor(skins->value(QStringLiteral("SubWindowBorderColor"))));
    // value() reads from the current group, so the border colour must be read before this switch
    // and everything below after it.
    skins->setGroup(section);
    // HexArgb keeps the alpha part in the fallback text; the default name format would drop it.
    const QColor background(skins->value(QStringLiteral("NorBkcolor"), white.name(QColor::HexArgb)));
    m_frame->setBackgroundColor(background);

    const QString family = QString::fromLatin1(kFontFamily);
    CStyleManager look(m_title);
    look.setFontFamily(family);
    look.setFontSize(m_look.titleFontSize);
    look.setTextColor(QColor(skins->value(QStringLiteral("FontColor"))));
    // From here on the settings go to the name label. Its colour key comes from the look, and with
    // the default key both labels get the same colour.
    look.attach(m_name);
    look.setFontFamily(family);
    look.setFontSize(18);
    look.setTextColor(QColor(skins->value(QLatin1String(m_look.nameColorKey))));
    return background;
}

} // namespace extras_windows
