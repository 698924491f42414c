#include "ui/kit/KitAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The program's classes start with C; Qt's with Q.
bool isQtClass(const QMetaObject* meta)
{
    return meta->className()[0] == 'Q';
}

QAccessibleInterface* kitInterface(const QString& className, QObject* object)
{
    Q_UNUSED(className);
    if (!object || !object->isWidgetType())
        return nullptr;
    const QMetaObject* meta = object->metaObject();
    // Only the program's own classes; Qt's go their usual way.
    if (isQtClass(meta))
        return nullptr;
    while (meta && !isQtClass(meta))
        meta = meta->superClass();
    if (meta != &QWidget::staticMetaObject)
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object));
}

} // namespace

void installKitAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(kitInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
