#pragma once

#include <QColor>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <memory>

class CBubbleImages;
class CIniFile;
class CSkin;
class CUserUIConfig;

// The one process-wide access to skin.ini: values by section and key, the
// image root, fixed image paths, the scroll-bar sheets and the registry of
// skinned windows. Without a skin file every read answers its default.
class CSkinManager : public QObject
{
    Q_OBJECT

public:
    explicit CSkinManager(const QString& skinFilePath = QString(), QObject* parent = nullptr);
    ~CSkinManager() override;

    // The process-wide manager; null when none exists.
    static CSkinManager* instance();
    static void setInstance(CSkinManager* manager);

    // Opens the skin file and runs every registered skin loader.
    bool openSkinFile(const QString& path);

    // Selects the section the next reads look in.
    void setGroup(const QString& section);
    // The key's text in the current section (trimmed), or the default.
    QString value(const QString& key, const QString& defaultValue = QString());
    // The key as an integer; a present key that is no number gives 0.
    int intValue(const QString& key, int defaultValue = 0);
    // The key as a colour; an invalid colour when the key is absent, so a
    // style setter given it keeps its own.
    QColor colourValue(const QString& key);

    int winBorderRound();
    QString imageDir();
    QString appHeadPath() { return imageDir() + QStringLiteral("/heads/app.png"); }
    QString groupHeadPath() { return imageDir() + QStringLiteral("/heads/group_blue.png"); }
    QString userHeadPath() { return imageDir() + QStringLiteral("/heads/user_blue.png"); }
    QString systemGroupHeadPath() { return imageDir() + QStringLiteral("/heads/group_system.png"); }
    QString logoIconPath() { return imageDir() + QStringLiteral("/public/logo_desk.ico"); }

    static QString verticalScrollBarStyle();
    static QString horizontalScrollBarStyle();

    QString projectName() const;
    QString companyName() const;
    QString copyRight() const;
    void setProjectName(const QString& name);
    void setCompanyName(const QString& name);
    void setCopyRight(const QString& text);

    CUserUIConfig* userUIConfig() const { return m_userUIConfig.get(); }
    // The chat bubble's pieces of the open skin, read when first asked for
    // (the chat windows; the login window needs none of them). Null without
    // a skin file. GUI thread.
    const CBubbleImages* leftBubble() const { return bubble(m_leftBubble, QStringLiteral("left/")); }
    const CBubbleImages* rightBubble() const { return bubble(m_rightBubble, QStringLiteral("right/")); }

    void registerSkin(CSkin* skin);
    void unregisterSkin(CSkin* skin);
    int registeredSkinCount();

private:
    const CBubbleImages* bubble(std::unique_ptr<CBubbleImages>& images, const QString& side) const;

    // Where the open skin's bubble pieces lie; empty without a skin file.
    QString m_bubbleDir;
    mutable std::unique_ptr<CBubbleImages> m_leftBubble;
    mutable std::unique_ptr<CBubbleImages> m_rightBubble;
    std::unique_ptr<CUserUIConfig> m_userUIConfig;
    QMutex m_mutex;
    QList<CSkin*> m_skins;
    std::unique_ptr<CIniFile> m_settings;
    QString m_group;
    QString m_imageRoot;
};
