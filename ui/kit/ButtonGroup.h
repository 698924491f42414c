#pragma once

#include <QButtonGroup>

// A button group that remembers the selected id (dynamic property "selId",
// -9999 before the first click) and reports a move from one id to another.
class CButtonGroup : public QButtonGroup
{
    Q_OBJECT

public:
    static constexpr int kNoSelection = -9999;

    explicit CButtonGroup(QObject* parent = nullptr);

    int selectedId() const;

signals:
    void selectChanged(int oldId, int newId);

public slots:
    void onButtonClicked(int id);
};
