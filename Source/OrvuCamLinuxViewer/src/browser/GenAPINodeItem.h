// One GenICam node of the open camera as the Value cell of the feature table: reads the node's
// attributes and value, chooses its editor, turns editor input into camera API writes, and
// composes the operation-log entry of each read and write.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStandardItem>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "FeatureRoles.h"
#include "OperationLog.h"
#include "OrvuCamApi.h"

// The item keeps only a pointer to its owner, so a declaration is enough here.
class FeatureView;
#include <QWidget>

// QObject comes first among the bases, as Qt's meta-object code requires for a Q_OBJECT class with
// several bases.
class GenAPINodeItem : public QObject, public QStandardItem {
    Q_OBJECT
public:
    GenAPINodeItem(Orvu::CAM_HANDLE hCam, Orvu::CAM_NODE_HANDLE hNode, int index, FeatureView* owner,
                   QObject* parent = nullptr);
    explicit GenAPINodeItem(QObject* parent = nullptr);
    ~GenAPINodeItem() override;

    int setNode(Orvu::CAM_HANDLE hCam, Orvu::CAM_NODE_HANDLE hNode, int index);
    void clear();

    Orvu::CAM_HANDLE getCamHandle() const { return camHandle; }
    Orvu::CAM_NODE_HANDLE getNodeHandle() const { return nodeHandle; }
    Orvu::OC_NODE_TYPE getNodeType() const { return nodeType; }
    Orvu::OC_NODE_ACCESS_MODE getAccessMode() const { return accessMode; }
    Orvu::OC_NODE_REPRESENTATION getRepresentation() const { return representation; }
    EditorWidgetType getTypeEditor() const { return editorType; }
    int getBaseIndex() const { return baseIndex; }
    QString getNodeName() const { return nodeName; }
    QString getDescription() const { return description; }
    QString getToolTip() const { return toolTip; }
    QString getUnit() const { return unit; }
    int64_t getMinInt() const { return minInt; }
    int64_t getMaxInt() const { return maxInt; }
    int64_t getIncInt() const { return incInt; }
    double getMinFloat() const { return minFloat; }
    double getMaxFloat() const { return maxFloat; }
    bool getHasIncFloat() const { return hasIncFloat; }
    double getIncFloat() const { return incFloat; }
    int getDisplayPrecision() const { return displayPrecision; }
    Orvu::CAM_API_STATUS getLastStatus() const { return lastStatus; }
    QString getStrTypeNode() const;
    QString getUserLevelAbbreviated() const;

    bool isCategory() const { return nodeType == Orvu::OC_NODE_TYPE_CATEGORY; }
    // Every access mode whose enum value lies from NA through RW counts as implemented.
    bool isImplemented() const { return accessMode >= Orvu::OC_NODE_ACCESS_MODE_NA && accessMode <= Orvu::OC_NODE_ACCESS_MODE_RW; }
    // Write-only counts as writable, while only read-write counts as editable.
    bool isWritable() const { return accessMode == Orvu::OC_NODE_ACCESS_MODE_WO || accessMode == Orvu::OC_NODE_ACCESS_MODE_RW; }
    bool isEditable() const { return accessMode == Orvu::OC_NODE_ACCESS_MODE_RW; }

    QString getNodeValue(bool withUnit, bool force);
    int64_t getValInt(bool force);
    double getValFloat(bool force);
    QString getValueStr(int64_t v) const;
    QString getValueStr(double v) const;
    int64_t getEnumIntValue();

    Orvu::CAM_API_STATUS setNodeValue(QString text);
    Orvu::CAM_API_STATUS setNodeValue(int64_t v);
    Orvu::CAM_API_STATUS setNodeValue(double v);
    // A default argument follows the static type of the call, so calls through QStandardItem* use
    // the base default. Both defaults are Qt::UserRole + 1.
    void setData(const QVariant& value, int role = Qt::UserRole + 1) override;

    Orvu::CAM_API_STATUS updateAccessMode(bool* changed);
    void updateVals(bool withRanges);
    QStringList getItemsValue();
    QString getAdditionalInfo();
    double getValidNodeValue(double v) const;
    int64_t getValidNodeValue(int64_t v) const;
    void appendOpeLog(QString& log, const QString& text, OperationLogMode mode, uint32_t status) const;
    void setEditor(QWidget* w);

public slots:
    void spinBox_ValueChanged(int value);
    void lineEdit_EditingFinished();
    void button_Clicked();
    void combo_CurrentIndexChanged(int index);
    void slider_EditingFinished() {}
    void slider_sliderMoved() {}

private:
    OperationLogMode logLevel() const;
    void emitEntry(const QString& text) const;
    void setWriteInProgress(bool on) const;
    void setReReadPending() const;
    void showValue();
    Orvu::CAM_API_STATUS writeNumber(bool typeFits, bool readBack, const QString& logLine,
                                     const std::function<Orvu::CAM_API_STATUS()>& write);
    // The reader takes any text getter with a buffer and a length pointer, matching the
    // query-length-then-fill pattern shown in the operation log.
    Orvu::CAM_API_STATUS readText(Orvu::CAM_API_STATUS (*get)(Orvu::CAM_HANDLE, Orvu::CAM_NODE_HANDLE, char*, uint32_t*),
                                  QString* text);

    // Holds the status of the latest camera call, 0 until one is made.
    Orvu::CAM_API_STATUS lastStatus = 0;
    FeatureView* owner = nullptr;
    Orvu::CAM_HANDLE camHandle = 0;
    Orvu::CAM_NODE_HANDLE nodeHandle = 0;
    // Stays -1 until setNode gives the item an index.
    int baseIndex = -1;
    Orvu::OC_NODE_TYPE nodeType = Orvu::OC_NODE_TYPE_OTHER;
    QString nodeName;
    Orvu::OC_NODE_ACCESS_MODE accessMode = Orvu::OC_NODE_ACCESS_MODE_OTHER;
    Orvu::OC_NODE_VISIBILITY visibility = Orvu::OC_NODE_VISIBILITY_INVISIBLE;
    QString description;
    QString toolTip;
    Orvu::OC_NODE_REPRESENTATION representation = Orvu::OC_NODE_REPRESENTATION_PURE_NUMBER;
    QString unit;
    Orvu::OC_NODE_DISPLAY_NOTATION displayNotation = Orvu::OC_NODE_DISPLAY_NOTATION_FIXED;
    // While false, the slider and line edit snapping ignore incFloat.
    bool hasIncFloat = false;
    double incFloat = 0, maxFloat = 0, minFloat = 0;
    double valFloat = 0;
    // Float values show two decimals unless the node gives a precision.
    int displayPrecision = 2;
    // An increment of 0 or less leaves integer values unsnapped by ValidInt.
    int64_t incInt = 0, maxInt = 0, minInt = 0;
    int64_t valInt = 0;
    EditorWidgetType editorType = EditorNone;
    char notationChar = 'f';
    bool useSpecialEditors = true;
    QString valueText;
    bool valueValid = false;
    // QPointer becomes null when the editor widget is destroyed, so the item never holds a
    // dangling editor.
    QPointer<QWidget> editorWidget;
    // -1 is Qt's index for no combo box selection.
    int comboIndex = -1;
};
