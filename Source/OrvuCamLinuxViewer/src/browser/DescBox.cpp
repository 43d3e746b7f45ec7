/*
 * Shows a feature node's description in a bold title label over a text label. Both labels are set
 * to plain text because the names and descriptions come from the camera. The panel remembers the
 * last node passed to setText, so getCurrentIndex can report that node's walk-order index. The
 * other setText overload and clear both forget it.
 */
#include "DescBox.h"

#include <QVBoxLayout>

#include "FeatureRoles.h"
#include "GenAPINodeItem.h"

using namespace Orvu;

DescBox::DescBox(QWidget* parent) : QWidget(parent)
{
    // Names and descriptions come from the camera: never interpret them as markup.
    for (QLabel* label : {&titleLabel, &textLabel}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
    }
    QFont bold = titleLabel.font();
    bold.setWeight(75);
    titleLabel.setFont(bold);
    titleLabel.setText(QStringLiteral("Description:"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 3, 2, 1);
    layout->addWidget(&titleLabel);
    layout->addWidget(&textLabel);
}

void DescBox::clear()
{
    titleLabel.setText(QStringLiteral("Description: "));
    textLabel.clear();
    setToolTip(QString());
    currentItem = nullptr;
}

void DescBox::setText(QString& title, QString& text, QString& tip)
{
    // prepend changes the caller's own string, so the caller's title also gains the prefix.
    title.prepend(QStringLiteral("Description: "));
    titleLabel.setText(title);
    textLabel.setText(text);
    setToolTip(PlainToolTip(tip));
    // Text set this way belongs to no node, so getCurrentIndex returns -1 afterwards.
    currentItem = nullptr;
}

void DescBox::setText(GenAPINodeItem* item)
{
    if (item == nullptr) {
        clear();
        return;
    }
    currentItem = item;
    // The node is refreshed with its ranges before anything is formatted, so the tooltip's
    // Max/Min/Inc summary and the value are current.
    item->updateVals(true);
    // The array is indexed by the access-mode value. Modes past read-only, such as read-write, get
    // no access text. The title then reads, for example, "Description: Gain (Float node)" instead
    // of "Description: Gain (Float node, read-only)".
    static const char* const access[] = {"not implemented", "not available", "write-only", "read-only"};
    const QString accessText =
        item->getAccessMode() <= OC_NODE_ACCESS_MODE_RO ? QString::fromLatin1(access[item->getAccessMode()]) : QString();
    QString title = QStringLiteral("Description: ") + item->getNodeName() + QStringLiteral(" (") + item->getStrTypeNode() +
                    QStringLiteral(" node");
    if (!accessText.isEmpty())
        title += QStringLiteral(", ") + accessText;
    titleLabel.setText(title + QStringLiteral(")"));
    textLabel.setText(item->getDescription());
    setToolTip(PlainToolTip(item->getAdditionalInfo()));
}

int DescBox::getCurrentIndex() const { return currentItem != nullptr ? currentItem->getBaseIndex() : -1; }
