// The main window's search panel on a real X server: its state text shows
// every line it wraps to (offscreen, the layout happened to give the label
// room; on X it stayed one line high).

#include "ShellTestEnvironment.h"

#include "ui/shell/SearchResultsPanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SearchPanelXvfbTest, AFailureThatWrapsShowsAllItsLines)
{
    QWidget host;
    host.resize(600, 500);
    auto* panel = new CSearchResultsPanel(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QLabel* label = panel->stateLabel();
    const auto whole = [&] {
        QApplication::processEvents();
        const QRect needed = QFontMetrics(label->font())
                                 .boundingRect(QRect(0, 0, label->width(), 10000),
                                     int(label->alignment()) | Qt::TextWordWrap, label->text());
        return needed.height() <= label->height() && needed.width() <= label->width();
    };
    // Typed a letter at a time, each search failing before the next, as
    // with the server away.
    for (int i = 0; i < 4; ++i) {
        panel->setState(CSearchResultsPanel::Searching);
        EXPECT_TRUE(whole()) << label->text().toStdString() << " in " << label->height();
        panel->showFailure(QStringLiteral("服务器返回数据为空！！"));
        EXPECT_TRUE(whole()) << label->text().toStdString() << " in " << label->width() << "x" << label->height();
    }
}

} // namespace
