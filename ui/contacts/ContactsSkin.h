#pragma once

#include <QColor>
#include <QString>

class CCommonListItem;
class QAbstractItemView;
class QPushButton;
class QWidget;

// Skin look-ups shared by the contacts windows.
namespace ContactsSkin {

// The colour of a key of a skin.ini section; the fallback without a skin or
// without the key.
QColor colour(const QString& group, const QString& key, const QString& fallback = QString());
// A whole number of a skin.ini section; the fallback without a skin or key.
int number(const QString& group, const QString& key, int fallback);

// A list's background and row colours from the keys prefix + "BkColor",
// "ItemNorBkColor", "ItemHotBkColor" and "ItemSelectBkColor" of the section.
void styleListFromSkin(QAbstractItemView* list, const QString& group, const QString& prefix);
// A person or group row's name colour from prefix + "ItemTitleTextColor";
// rows of other kinds keep theirs.
void styleHeadRowFromSkin(CCommonListItem* row, const QString& group, const QString& prefix);

// The blue confirm and the white cancel buttons of "ButtonCommonAttribute".
// A disabled confirm button takes "Disiblebkcolor_Confirm".
void styleConfirmButton(QPushButton* button, int fontPx, int radius);
void styleCancelButton(QPushButton* button, int fontPx, int radius);

// A small settings window's frame: the "SubWindowBorderColor" border of
// "public", one pixel wide with a radius of 2, over the given background.
void styleSubWindowFrame(QWidget* window, const QColor& background);

} // namespace ContactsSkin
