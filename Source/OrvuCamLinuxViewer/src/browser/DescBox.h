// The panel under the feature table that describes the node last clicked or edited: a bold
// title with name, type and access, the description, and the range summary as its tooltip.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

class GenAPINodeItem;

class DescBox : public QWidget {
    Q_OBJECT
public:
    explicit DescBox(QWidget* parent = nullptr);
    ~DescBox() override = default;

    void setText(GenAPINodeItem* item);
    void setText(QString& title, QString& text, QString& tip);
    void clear();
    int getCurrentIndex() const;

    QString title() const { return titleLabel.text(); }
    QString text() const { return textLabel.text(); }

private:
    QLabel titleLabel;
    QLabel textLabel;
    GenAPINodeItem* currentItem = nullptr;
};
