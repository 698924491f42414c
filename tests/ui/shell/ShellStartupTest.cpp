// The toolkit's own texts and dates are Chinese whatever the session's
// locale (a bare session runs under the C locale).
#include "ui/shell/ShellStartup.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

TEST(ShellStartup, TheToolkitSpeaksChineseUnderTheCLocale)
{
    QLocale::setDefault(QLocale::c());
    initShellResources();
    QTranslator translator;
    ASSERT_TRUE(installChineseToolkit(translator)) << "the embedded translation of Qt's own texts";
    EXPECT_EQ(QLocale().dayName(1), QStringLiteral("星期一"));
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().standaloneMonthName(3), QStringLiteral("三月"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCoreApplication::removeTranslator(&translator);
}
