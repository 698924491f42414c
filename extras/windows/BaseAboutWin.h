#pragma once

#include "extras/windows/WindowParts.h"
#include "ui/kit/Frame.h"

class QLabel;
class QWidget;

// The about window: the logo, the product name with the running version,
// the rights notice and the organisation line.
class CBaseAboutWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseAboutWin(QWidget* parent = nullptr);

    // The accessible name the window is found by.
    static constexpr const char* kWindowName = "CBaseAboutWin";

    // Filled as the main window shows it: "关于" and the product name, the
    // skin's logo, the product name with the running version, the
    // organisation ("<company> 版权所有") and the skin's rights line.
    // Centred on anchor.
    void fillFromSkin(const QString& runningVersion, QWidget* anchor = nullptr);

    void setTitle(const QString& text);
    void setLogo(const QString& imagePath);
    // The product line; setVersionText is the same line under the name the
    // main window uses for it.
    void setNameText(const QString& text);
    void setVersionText(const QString& text) { setNameText(text); }
    // The organisation line; setOrganisationText is the same line.
    void setCompanyText(const QString& text);
    void setOrganisationText(const QString& text) { setCompanyText(text); }
    void setCopyright(const QString& text);

    void loadSkin() override;

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* organisationLabel() const { return m_organisationLabel; }
    QLabel* copyrightLabel() const { return m_copyrightLabel; }

private:
    extras_windows::CWindowHeader m_header;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_logo = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_organisationLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
};
