// The kit's accessibility factory: a plain kit widget gets its interface
// without Qt searching its accessibility plug-ins by class name. A plug-in
// linked into this test answers for the test's own classes and counts how
// often Qt asked it.
#include "KitTestEnvironment.h"

#include "ui/kit/Label.h"
#include "ui/kit/Widget.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessiblePlugin>
#include <QApplication>
#include <QtPlugin>
#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The classes Qt asked the probe plug-in about (GUI thread).
QStringList g_pluginAsked;

} // namespace

class CKitProbePanel : public CWidget
{
    Q_OBJECT
public:
    using CWidget::CWidget;
};

class CKitProbeLabel : public CLabel
{
    Q_OBJECT
public:
    using CLabel::CLabel;
};

class CKitProbeAccessiblePlugin : public QAccessiblePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleFactoryInterface_iid FILE "KitAccessibleProbe.json")
public:
    QAccessibleInterface* create(const QString& key, QObject* object) override
    {
        Q_UNUSED(object);
        g_pluginAsked << key;
        return nullptr; // Qt goes on with the base classes
    }
};

extern const QStaticPlugin qt_static_plugin_CKitProbeAccessiblePlugin();

namespace {

TEST(KitAccessibility, PlainKitWidgetsSkipThePluginSearchOthersKeepQtsInterfaces)
{
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_CKitProbeAccessiblePlugin());
        return true;
    }();
    ASSERT_TRUE(registered);
    g_pluginAsked.clear();
    // Shown, as a row of a view is: the interfaces are made then.
    CWidget window;
    auto* panel = new CKitProbePanel(&window);
    panel->setAccessibleName(QStringLiteral("会话"));
    // Its text set once it is whole: a text given to the constructor is
    // announced while the object is a QLabel still.
    auto* label = new CKitProbeLabel(&window);
    label->setText(QStringLiteral("文字"));
    window.show();

    QAccessibleInterface* panelFace = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(panelFace, nullptr);
    EXPECT_FALSE(g_pluginAsked.contains(QStringLiteral("CKitProbePanel")))
        << "Qt searched the plug-ins for a plain kit widget";
    // What Qt makes for a widget on QWidget alone.
    EXPECT_EQ(panelFace->role(), QAccessible::Client);
    EXPECT_EQ(panelFace->text(QAccessible::Name), QStringLiteral("会话"));
    EXPECT_EQ(panelFace->object(), panel);

    // The probe sees the searches Qt makes: it was asked for its label class
    // (and, answering nothing, leaves that label without an interface).
    QAccessible::queryAccessibleInterface(label);
    EXPECT_TRUE(g_pluginAsked.contains(QStringLiteral("CKitProbeLabel")))
        << "the probe plug-in was not asked for the label's class";

    // A kit label keeps the label's interface Qt gives it.
    auto* kitLabel = new CLabel(&window);
    kitLabel->setText(QStringLiteral("文字"));
    QAccessibleInterface* labelFace = QAccessible::queryAccessibleInterface(kitLabel);
    ASSERT_NE(labelFace, nullptr);
    EXPECT_EQ(labelFace->role(), QAccessible::StaticText);
    EXPECT_EQ(labelFace->text(QAccessible::Name), QStringLiteral("文字"));
}

} // namespace

#include "KitAccessibleTest.moc"
