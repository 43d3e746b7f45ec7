// Item roles of the feature table's cells beside Qt's own.
#pragma once

#include <Qt>

enum FeatureItemRole : int {
    EditorKindRole = Qt::UserRole + 3,  // Value cell: the node's EditorWidgetType
    LevelRole = Qt::UserRole + 4,       // Name cell: visibility-level letter
    ItemIndexRole = Qt::UserRole + 5,   // every cell: the node's position in walk order
    ExpandedRole = Qt::UserRole + 6,    // Name cell of a category: its rows are shown
};

// Which editor a node's Value cell opens.
enum EditorWidgetType : int {
    EditorNone = 0,
    TextBox = 1,
    ComboBox = 2,
    Slider = 3,
    Button = 4,
    SpinBox = 5,
};

// Camera-supplied text for a tooltip: shown as plain text even when it looks like markup.
#include <QString>
QString PlainToolTip(const QString& text);
