/*
 * Builds a small frameless window of fixed size, with its own title bar above a heading and a note
 * in one column, all in the constructor. After that only two things change: a start command may
 * replace the note's text and bring the window forward, and closing sets the flag that
 * isQuitting() reports.
 */
#include "ui/shell/MainStagePlaceholder.h"

#include "ui/kit/CustomTitleBar.h"
#include "ui/kit/SkinManager.h"
#include "ui/shell/StartParam.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

CMainStagePlaceholder::CMainStagePlaceholder(QWidget* parent)
    : CFrame(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("mainStagePlaceholder"));
    CStyleManager::setBackgroundColor(QColor(0xff, 0xff, 0xff));
    CStyleManager::setBorderSize(1);
    CStyleManager::setBorderColor(QColor(0xbc, 0xbc, 0xbc));
    setResizeDisabled(true);
    setFixedSize(420, 220);
    // Without a skin manager the name is empty, and so are the window title and the title label.
    const QString product = CSkinManager::instance() ? CSkinManager::instance()->projectName() : QString();
    setWindowTitle(product);

    auto* column = new QVBoxLayout(this);
    // One pixel on each side leaves the border uncovered, so the children share 418 by 218 of the
    // 420 by 220.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* titleBar = new CCustomTitleBar(this);
    titleBar->setFixedHeight(32);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(12, 0, 0, 0);
    QLabel* title = titleBar->createTitleLabel();
    // Plain text, so a product name that looks like markup is shown as it is.
    title->setTextFormat(Qt::PlainText);
    title->setText(product);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(titleBar->createMinBtn(titleBar));
    titleRow->addWidget(titleBar->createCloseBtn(titleBar));
    setTitleBar(titleBar);
    column->addWidget(titleBar);

    auto* heading = new QLabel(QStringLiteral("登录成功"), this);
    heading->setObjectName(QStringLiteral("placeholderHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("QLabel{color:#333333;font-size:18px;font-family:\"Microsoft YaHei\";}"));
    m_note = new QLabel(QStringLiteral("主窗口尚未提供，此版本暂不能显示会话与通讯录。\n关闭此窗口即退出程序。"), this);
    m_note->setObjectName(QStringLiteral("placeholderNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("QLabel{color:#646464;font-size:13px;font-family:\"Microsoft YaHei\";}"));
    // Spare height is split 1 to 2 between here and the stretch below the note, so the text sits
    // above the middle.
    column->addStretch(1);
    column->addWidget(heading);
    column->addSpacing(12);
    column->addWidget(m_note);
    column->addStretch(2);
}

void CMainStagePlaceholder::dealStartCommand(const StartParam& param)
{
    // "singleAuth" was the login's; the commands that open windows of the
    // main window cannot be carried out yet.
    if (param.command() != StartAuth && param.command() != StartCloudDiskSearch)
        return;
    m_note->setText(QStringLiteral("主窗口尚未提供，启动命令暂不能执行。\n关闭此窗口即退出程序。"));
    showAndActive();
}

void CMainStagePlaceholder::closeEvent(QCloseEvent* event)
{
    // Set before the base class handles the event, so whatever runs during the close already sees
    // isQuitting() as true.
    m_quitting = true;
    CFrame::closeEvent(event);
}
