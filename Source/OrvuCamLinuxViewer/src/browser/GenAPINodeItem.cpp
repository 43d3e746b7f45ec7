/*
 * Binds one camera feature node to a table cell. setNode reads the node's type, name, access,
 * visibility, texts, representation and unit through the Nd_ calls, chooses the cell's editor, and
 * fills its roles. getNodeValue caches the value's text in valueText, guarded by valueValid, and
 * shows it with the unit. Writes come as text through the overridden setData, or as numbers
 * through writeNumber. Each write brackets itself with the delegate's writeInProgress flag and
 * sets reReadPending on success. Log lines go out through the owner's OpeLogAppended signal.
 * updateVals refreshes the access mode, value and cached ranges that getAdditionalInfo and
 * getValidNodeValue rely on.
 */
#include "GenAPINodeItem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FeatureBrowser.h"
#include "SliderScale.h"

using namespace Orvu;

namespace {

constexpr CAM_API_STATUS kSuccess = CAM_API_STS_SUCCESS;
constexpr CAM_API_STATUS kInvalid = CAM_API_STS_INVALID_PARAMETER;
constexpr CAM_API_STATUS kNotWritable = CAM_API_STS_NOT_WRITABLE;
// Digits beyond these add nothing a double holds.
constexpr int64_t kMaxPrecision = 17;

// Stops at the first NUL within size, so a zero-padded buffer yields only its text. A buffer
// without a NUL yields all size bytes.
QString Latin1(const char* buf, size_t size) { return QString::fromLatin1(buf, static_cast<int>(qstrnlen(buf, size))); }

// Pads to at least 8 hex digits and shows a negative value as its 64-bit pattern. For example, 255
// gives "0x000000ff".
QString Hex8(int64_t v) { return QStringLiteral("0x%1").arg(static_cast<quint64>(v), 8, 16, QLatin1Char('0')); }

// The value part of an edited text: a unit shown behind the value is dropped.
QString CutAtBlank(const QString& text)
{
    // Example: "12.5 ms" gives "12.5". Text without whitespace is returned whole.
    const int blank = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
    return blank < 0 ? text : text.left(blank);
}

bool ParseOctets(const QString& text, QChar separator, int count, int base, int64_t* value)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != count)
        return false;
    uint64_t v = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const qlonglong octet = part.toLongLong(&ok, base);
        if (!ok)
            return false;
        v = (v << 8) | (static_cast<uint64_t>(octet) & 0xff);
    }
    *value = static_cast<int64_t>(v);
    return true;
}

}  // namespace

// owner is set before setNode runs, because setNode's first value read already logs through the
// owner.
GenAPINodeItem::GenAPINodeItem(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int index, FeatureView* owner_, QObject* parent)
    : QObject(parent), owner(owner_)
{
    setNode(hCam, hNode, index);
}

GenAPINodeItem::GenAPINodeItem(QObject* parent) : QObject(parent) {}

GenAPINodeItem::~GenAPINodeItem() = default;

void GenAPINodeItem::clear()
{
    nodeHandle = 0;
    baseIndex = -1;
    nodeType = OC_NODE_TYPE_OTHER;
    accessMode = OC_NODE_ACCESS_MODE_OTHER;
    visibility = OC_NODE_VISIBILITY_INVISIBLE;
    representation = OC_NODE_REPRESENTATION_PURE_NUMBER;
    displayNotation = OC_NODE_DISPLAY_NOTATION_FIXED;
    hasIncFloat = false;
    incFloat = maxFloat = minFloat = 0;
    displayPrecision = 2;
    incInt = maxInt = minInt = 0;
    editorType = EditorNone;
    notationChar = 'f';
    useSpecialEditors = true;
    valueText.clear();
    valueValid = false;
}

// Two calls: the first passes no buffer and asks for the size, the second fills a buffer of that
// size. The buffer has at least one byte, so a reported size of 0 still passes a real pointer.
CAM_API_STATUS GenAPINodeItem::readText(CAM_API_STATUS (*get)(CAM_HANDLE, CAM_NODE_HANDLE, char*, uint32_t*), QString* text)
{
    uint32_t size = 0;
    CAM_API_STATUS status = get(camHandle, nodeHandle, nullptr, &size);
    if (status != kSuccess)
        return status;
    std::vector<char> buf(std::max<uint32_t>(size, 1), '\0');
    status = get(camHandle, nodeHandle, buf.data(), &size);
    if (status == kSuccess)
        *text = Latin1(buf.data(), buf.size());
    return status;
}

// Always returns 0. With a zero camera or node handle the item stays cleared, and its cell roles
// are left unset.
int GenAPINodeItem::setNode(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, int index)
{
    clear();
    camHandle = hCam;
    nodeHandle = hNode;
    baseIndex = index;
    if (hCam == 0 || hNode == 0)
        return 0;

    bool complete = false;
    // Stops at the first failing query, keeping that status in lastStatus and leaving complete
    // false. The editor choice below still runs on whatever was read, so a failed type read leaves
    // OC_NODE_TYPE_OTHER and no editor.
    do {
        if ((lastStatus = Nd_GetType(hCam, hNode, &nodeType)) != kSuccess)
            break;
        // 65 zeroed bytes leave room for a 64-byte name plus its terminator. Latin1 then reads at
        // most 64.
        char name[65] = {};
        if ((lastStatus = Nd_GetName(hCam, hNode, name)) != kSuccess)
            break;
        nodeName = Latin1(name, 64);
        if ((lastStatus = Nd_GetAccessMode(hCam, hNode, &accessMode)) != kSuccess)
            break;
        if ((lastStatus = Nd_GetVisibility(hCam, hNode, &visibility)) != kSuccess)
            break;
        if ((lastStatus = readText(Nd_GetDescription, &description)) != kSuccess)
            break;
        if ((lastStatus = readText(Nd_GetToolTip, &toolTip)) != kSuccess)
            break;
        if ((lastStatus = Nd_GetRepresentation(hCam, hNode, &representation)) != kSuccess)
            break;
        if ((lastStatus = readText(Nd_GetUnit, &unit)) != kSuccess)
            break;
        complete = true;
    } while (false);

    switch (nodeType) {
    case OC_NODE_TYPE_INTEGER:
        // Representations that come before BOOLEAN in the enum get a slider, and all others a text
        // box.
        editorType = representation < OC_NODE_REPRESENTATION_BOOLEAN ? Slider : TextBox;
        // These four names get a linear slider whatever representation the camera reports.
        if (useSpecialEditors && (nodeName == QLatin1String("Width") || nodeName == QLatin1String("Height") ||
                                  nodeName == QLatin1String("OffsetX") || nodeName == QLatin1String("OffsetY"))) {
            representation = OC_NODE_REPRESENTATION_LINEAR;
            editorType = Slider;
        }
        break;
    case OC_NODE_TYPE_BOOLEAN:
    case OC_NODE_TYPE_ENUMERATION:
        editorType = ComboBox;
        break;
    case OC_NODE_TYPE_COMMAND:
        editorType = Button;
        break;
    case OC_NODE_TYPE_FLOAT:
        // ExposureTime is shown on a logarithmic slider and Gain on a linear one, overriding the
        // camera's representation.
        if (useSpecialEditors && nodeName == QLatin1String("ExposureTime")) {
            representation = OC_NODE_REPRESENTATION_LOGARITHMIC;
            editorType = Slider;
        } else if (useSpecialEditors && nodeName == QLatin1String("Gain")) {
            representation = OC_NODE_REPRESENTATION_LINEAR;
            editorType = Slider;
        } else {
            editorType = representation < OC_NODE_REPRESENTATION_BOOLEAN ? Slider : TextBox;
        }
        // Notation and precision are asked only when all earlier reads succeeded. Precision is
        // clamped to 0..17, so a reported 20 becomes 17 and -1 becomes 0. A failed precision read
        // gives 0 digits. A failed notation read keeps the default precision of 2.
        if (complete) {
            lastStatus = Nd_GetFloatDisplayNotation(hCam, hNode, &displayNotation);
            if (lastStatus == kSuccess) {
                int64_t precision = 0;
                lastStatus = Nd_GetFloatDisplayPrecision(hCam, hNode, &precision);
                displayPrecision = lastStatus == kSuccess ? static_cast<int>(std::clamp<int64_t>(precision, 0, kMaxPrecision)) : 0;
            }
        }
        // The letters are QString::number formats: 'g' automatic, 'e' scientific, 'f' fixed.
        notationChar = displayNotation == OC_NODE_DISPLAY_NOTATION_AUTOMATIC      ? 'g'
                       : displayNotation == OC_NODE_DISPLAY_NOTATION_SCIENTIFIC ? 'e'
                                                                                : 'f';
        break;
    case OC_NODE_TYPE_STRING:
        editorType = TextBox;
        break;
    default:
        break;
    }

    // QStandardItem::setData is called directly, so these values only fill the cell; the
    // overridden setData would write EditRole to the camera. The first value read is forced.
    QStandardItem::setData(getNodeValue(true, true), Qt::EditRole);
    QStandardItem::setData(static_cast<int>(editorType), EditorKindRole);
    QStandardItem::setData(PlainToolTip(toolTip), Qt::ToolTipRole);
    QStandardItem::setData(index, ItemIndexRole);
    return 0;
}

QString GenAPINodeItem::getStrTypeNode() const
{
    static const char* const names[] = {"Value",  "Base",     "Integer",     "Boolean",   "Command", "Float", "String",
                                        "Register", "Category", "Enumeration", "EnumEntry", "Port",    "Unknown"};
    // Indexed by the type value. Values past OC_NODE_TYPE_OTHER get the fallback text.
    return nodeType <= OC_NODE_TYPE_OTHER ? QString::fromLatin1(names[nodeType]) : QStringLiteral("Not definded");
}

QString GenAPINodeItem::getUserLevelAbbreviated() const
{
    // Categories always show "C". Other nodes get one letter per visibility level, indexed by the
    // visibility value, in lower case when the node is not implemented. Levels past
    // OC_NODE_VISIBILITY_INVISIBLE get no letter.
    if (isCategory())
        return QStringLiteral("C");
    static const char* const upper[] = {"B", "E", "G", "I"};
    static const char* const lower[] = {"b", "e", "g", "i"};
    if (visibility > OC_NODE_VISIBILITY_INVISIBLE)
        return QString();
    return QString::fromLatin1(accessMode == OC_NODE_ACCESS_MODE_NI ? lower[visibility] : upper[visibility]);
}

// ---- operation log and the browser's shared state ----

OperationLogMode GenAPINodeItem::logLevel() const { return owner != nullptr ? owner->operationLogMode() : OpeLogNone; }

// Appends only when the owner's log mode is at least mode. Without an owner, logLevel is
// OpeLogNone. A failure suffix is added for any status other than success.
void GenAPINodeItem::appendOpeLog(QString& log, const QString& text, OperationLogMode mode, uint32_t status) const
{
    if (logLevel() < mode)
        return;
    log += text;
    if (status != kSuccess)
        log += OpeLogText::Failure(status);
}

void GenAPINodeItem::emitEntry(const QString& text) const
{
    // Empty text emits nothing, so callers can pass their log unconditionally even when nothing
    // was appended. Each line is prefixed with the node name's lookup text.
    if (owner == nullptr || text.isEmpty())
        return;
    QString entry = OpeLogText::LookUp(nodeName) + text;
    emit owner->OpeLogAppended(entry);
}

// Callers set the delegate flag to true before a camera write and back to false after it.
void GenAPINodeItem::setWriteInProgress(bool on) const
{
    if (owner != nullptr)
        owner->itemDelegate()->writeInProgress = on;
}

void GenAPINodeItem::setReReadPending() const
{
    // Only ever sets the delegate's flag; clearing it is left to the delegate.
    if (owner != nullptr)
        owner->itemDelegate()->reReadPending = true;
}

void GenAPINodeItem::showValue()
{
    // Bypasses the overridden setData, which would send the text back to the camera. Example:
    // "12.5" with unit "ms" shows "12.5 ms".
    QStandardItem::setData(unit.isEmpty() ? valueText : QStringLiteral("%1 %2").arg(valueText, unit), Qt::EditRole);
}

// ---- values ----

QString GenAPINodeItem::getValueStr(int64_t v) const
{
    const uint64_t u = static_cast<uint64_t>(v);
    switch (representation) {
    case OC_NODE_REPRESENTATION_IPV4_ADDRESS:
        return QStringLiteral("%1.%2.%3.%4").arg((u >> 24) & 0xff).arg((u >> 16) & 0xff).arg((u >> 8) & 0xff).arg(u & 0xff);
    case OC_NODE_REPRESENTATION_MAC_ADDRESS: {
        QStringList parts;
        for (int shift = 40; shift >= 0; shift -= 8)
            parts << QStringLiteral("%1").arg((u >> shift) & 0xff, 2, 16, QLatin1Char('0'));
        return parts.join(QLatin1Char('-'));
    }
    case OC_NODE_REPRESENTATION_HEX_NUMBER:
        return Hex8(v);
    default:
        return QString::number(v);
    }
}

QString GenAPINodeItem::getValueStr(double v) const { return QString::number(v, notationChar, displayPrecision); }

// Returns the cached text unless force is set or the cache is invalid. Access modes that cannot be
// read get fixed marker text with status kInvalid, which leaves valueValid false, so the next call
// asks again. A failed read keeps the previous valueText.
QString GenAPINodeItem::getNodeValue(bool withUnit, bool force)
{
    if (!force && valueValid) {
        lastStatus = kSuccess;
    } else {
        CAM_API_STATUS status = kInvalid;
        QString log;
        switch (accessMode) {
        case OC_NODE_ACCESS_MODE_NI:
            valueText = QStringLiteral("== Not Implemented ==");
            break;
        case OC_NODE_ACCESS_MODE_NA:
            valueText = QStringLiteral("== Not Available ==");
            break;
        case OC_NODE_ACCESS_MODE_WO:
            valueText = QStringLiteral("== Write-Only ==");
            break;
        case OC_NODE_ACCESS_MODE_RO:
        case OC_NODE_ACCESS_MODE_RW:
            switch (nodeType) {
            case OC_NODE_TYPE_INTEGER: {
                int64_t v = 0;
                status = Nd_GetIntValue(camHandle, nodeHandle, &v, false, false);
                appendOpeLog(log, QString::fromLatin1(OpeLogText::GetInt), OpeLogRead, status);
                if (status == kSuccess) {
                    valInt = v;
                    valueText = getValueStr(v);
                }
                break;
            }
            case OC_NODE_TYPE_BOOLEAN: {
                bool b = false;
                status = Nd_GetBoolValue(camHandle, nodeHandle, &b, false, false);
                appendOpeLog(log, QString::fromLatin1(OpeLogText::GetBool), OpeLogRead, status);
                if (status == kSuccess)
                    valueText = b ? QStringLiteral("true") : QStringLiteral("false");
                break;
            }
            case OC_NODE_TYPE_COMMAND:
                valueText = QStringLiteral("== Command node ==");
                break;
            case OC_NODE_TYPE_FLOAT: {
                double v = 0;
                status = Nd_GetFloatValue(camHandle, nodeHandle, &v, false, false);
                appendOpeLog(log, QString::fromLatin1(OpeLogText::GetFloat), OpeLogRead, kSuccess);
                if (status == kSuccess) {
                    valFloat = v;
                    valueText = getValueStr(v);
                }
                break;
            }
            case OC_NODE_TYPE_STRING:
            case OC_NODE_TYPE_ENUMERATION: {
                const bool isString = nodeType == OC_NODE_TYPE_STRING;
                auto get = isString ? Nd_GetStrValue : Nd_GetEnumStrValue;
                uint32_t len = 0;
                // The first call asks only for the length. An enumeration reporting length 0
                // counts as a failure, while an empty string node still reads into a one-byte
                // buffer. Any failure of the second call becomes kInvalid.
                status = get(camHandle, nodeHandle, nullptr, &len, false, false);
                if (status == kSuccess && (len > 0 || isString)) {
                    std::vector<char> buf(std::max<uint32_t>(len, 1), '\0');
                    status = get(camHandle, nodeHandle, buf.data(), &len, false, false) == kSuccess ? kSuccess : kInvalid;
                    if (status == kSuccess)
                        valueText = Latin1(buf.data(), buf.size());
                } else if (status == kSuccess) {
                    status = kInvalid;
                }
                appendOpeLog(log, QString::fromLatin1(isString ? OpeLogText::GetStr : OpeLogText::GetEnumStr), OpeLogRead,
                             status);
                break;
            }
            case OC_NODE_TYPE_ENUM_ENTRY: {
                QString text;
                // Entry nodes are read through readText and add no log line.
                status = readText(Nd_GetEnumEntryStrValue, &text);
                if (status == kSuccess)
                    valueText = text;
                break;
            }
            default:
                break;
            }
            break;
        default:
            break;
        }
        // One log entry per read, empty and therefore not emitted when the log mode is below
        // reads.
        emitEntry(log);
        valueValid = status == kSuccess;
        lastStatus = status;
    }
    showValue();
    return withUnit ? data(Qt::EditRole).toString() : valueText;
}

int64_t GenAPINodeItem::getValInt(bool force)
{
    // valInt keeps the last successful read, so a failed read or a node of another type returns
    // the earlier value.
    getNodeValue(false, force);
    return valInt;
}

double GenAPINodeItem::getValFloat(bool force)
{
    getNodeValue(false, force);
    return valFloat;
}

int64_t GenAPINodeItem::getEnumIntValue()
{
    // Not cached: every call reads the node again and logs the read. Non-enumeration nodes give 0
    // without asking the camera.
    if (nodeType != OC_NODE_TYPE_ENUMERATION)
        return 0;
    int64_t v = 0;
    lastStatus = Nd_GetEnumIntValue(camHandle, nodeHandle, &v, false, false);
    QString log;
    appendOpeLog(log, QString::fromLatin1(OpeLogText::GetEnumInt), OpeLogRead, lastStatus);
    emitEntry(log);
    return v;
}

// ---- writes ----

void GenAPINodeItem::setData(const QVariant& value, int role)
{
    // The model's EditRole writes reach the camera as text. All other roles are stored in the item
    // as usual.
    if (role == Qt::EditRole)
        setNodeValue(value.toString());
    else
        QStandardItem::setData(value, role);
}

CAM_API_STATUS GenAPINodeItem::setNodeValue(QString text)
{
    // The delegate's writeInProgress flag stays set for the whole call, including the early
    // refusal of a node that cannot be written.
    setWriteInProgress(true);
    text = text.trimmed();
    if (!isWritable()) {
        setWriteInProgress(false);
        lastStatus = kNotWritable;
        return lastStatus;
    }
    CAM_API_STATUS status = kInvalid;
    QString log;
    switch (nodeType) {
    case OC_NODE_TYPE_INTEGER: {
        if (text.isEmpty())
            break;
        // A unit shown behind the value is dropped, so "1000 us" writes 1000.
        const QString used = CutAtBlank(text);
        int64_t v = 0;
        bool ok = false;
        // IPv4 takes four decimal parts and MAC six hex parts. Otherwise a "0x" prefix means hex,
        // so "0x1F" writes 31, and anything else is decimal. Unparsable text writes nothing, and
        // the log shows the failure status kInvalid.
        if (representation == OC_NODE_REPRESENTATION_IPV4_ADDRESS)
            ok = ParseOctets(used, QLatin1Char('.'), 4, 10, &v);
        else if (representation == OC_NODE_REPRESENTATION_MAC_ADDRESS)
            ok = ParseOctets(used, QLatin1Char('-'), 6, 16, &v);
        else if (used.startsWith(QLatin1String("0x")))
            v = used.mid(2).toLongLong(&ok, 16);
        else
            v = used.toLongLong(&ok, 10);
        if (ok) {
            // On success valueText is rebuilt from the parsed value in the node's own form. For
            // example, "0x1F" on a hex node shows "0x0000001f".
            status = Nd_SetIntValue(camHandle, nodeHandle, v, true);
            valueValid = status == kSuccess;
            if (status == kSuccess)
                valueText = getValueStr(v);
        }
        appendOpeLog(log, QString::fromLatin1(OpeLogText::SetInt).arg(used), OpeLogWrite, status);
        break;
    }
    case OC_NODE_TYPE_BOOLEAN: {
        if (text.isEmpty()) {
            appendOpeLog(log, QString::fromLatin1(OpeLogText::SetBool).arg(QLatin1String("false")), OpeLogWrite, status);
            break;
        }
        // Only the word false, in any case, means false.
        const bool b = text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
        status = Nd_SetBoolValue(camHandle, nodeHandle, b, true);
        valueValid = status == kSuccess;
        if (status == kSuccess)
            valueText = b ? QStringLiteral("true") : QStringLiteral("false");
        appendOpeLog(log, QString::fromLatin1(OpeLogText::SetBool).arg(b ? QLatin1String("true") : QLatin1String("false")),
                     OpeLogWrite, status);
        break;
    }
    case OC_NODE_TYPE_COMMAND:
        // Only "Execute" in any case, or "1", runs the command. Other text leaves status kInvalid
        // and logs nothing.
        if (text.compare(QLatin1String("Execute"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")) {
            status = Nd_CmdExecute(camHandle, nodeHandle, true);
            setReReadPending();
            appendOpeLog(log, QString::fromLatin1(OpeLogText::CmdExecute), OpeLogWrite, status);
        }
        break;
    case OC_NODE_TYPE_FLOAT: {
        if (text.isEmpty())
            break;
        const QString used = CutAtBlank(text);
        bool ok = false;
        // The C locale makes '.' the only decimal point whatever the user's locale, so "1,5" does
        // not parse.
        const double v = QLocale::c().toDouble(used, &ok);
        // "nan" and "inf" read as numbers but are no value a camera can take.
        if (ok && std::isfinite(v)) {
            status = Nd_SetFloatValue(camHandle, nodeHandle, v, true);
            valueValid = status == kSuccess;
            if (status == kSuccess)
                valueText = getValueStr(v);
        }
        appendOpeLog(log, QString::fromLatin1(OpeLogText::SetFloat).arg(used), OpeLogWrite, status);
        break;
    }
    case OC_NODE_TYPE_STRING:
    case OC_NODE_TYPE_ENUMERATION: {
        // Text goes out as Latin-1 bytes. An enumeration is set by its entry name.
        const QByteArray bytes = text.toLatin1();
        const bool isString = nodeType == OC_NODE_TYPE_STRING;
        status = isString ? Nd_SetStrValue(camHandle, nodeHandle, bytes.constData(), true)
                          : Nd_SetEnumStrValue(camHandle, nodeHandle, bytes.constData(), true);
        if (status == kSuccess)
            valueText = text;
        appendOpeLog(log, QString::fromLatin1(isString ? OpeLogText::SetStr : OpeLogText::SetEnumStr).arg(text),
                     OpeLogWrite, status);
        break;
    }
    default:
        break;
    }
    if (status == kSuccess)
        setReReadPending();
    emitEntry(log);
    // Any write attempt to these two nodes, failed or not, asks the owner to re-check the software
    // trigger mode.
    if (owner != nullptr && (nodeName == QLatin1String("TriggerMode") || nodeName == QLatin1String("TriggerSource")))
        emit owner->checkSoftwareTriggerMode();
    // A failed write leaves the cell showing its previous text.
    if (status == kSuccess)
        showValue();
    setWriteInProgress(false);
    lastStatus = status;
    return status;
}

// The frame of the slider's number writes: refused unless writable, the delegate told a write is
// under way, the value unknown until it is read again, and the log line emitted.
CAM_API_STATUS GenAPINodeItem::writeNumber(bool typeFits, bool readBack, const QString& logLine,
                                           const std::function<CAM_API_STATUS()>& write)
{
    // Refusal returns kInvalid before the delegate flag is set. A type that does not fit writes
    // nothing, logs nothing and returns kInvalid.
    if (!isWritable())
        return kInvalid;
    setWriteInProgress(true);
    CAM_API_STATUS status = kInvalid;
    QString log;
    if (typeFits) {
        // The cache is marked invalid before writing, so even a failed write makes the next read
        // ask the node.
        valueValid = false;
        status = write();
        if (status == kSuccess)
            setReReadPending();
        appendOpeLog(log, logLine, OpeLogWrite, status);
    }
    emitEntry(log);
    // readBack forces a read, so the cell shows the value the camera actually took.
    if (readBack && status == kSuccess)
        getNodeValue(false, true);
    setWriteInProgress(false);
    return status;
}

CAM_API_STATUS GenAPINodeItem::setNodeValue(int64_t v)
{
    // Integer nodes are set by value and enumeration nodes by entry value. Both are read back
    // afterwards.
    const bool isInt = nodeType == OC_NODE_TYPE_INTEGER;
    return writeNumber(isInt || nodeType == OC_NODE_TYPE_ENUMERATION, true,
                       QString::fromLatin1(isInt ? OpeLogText::SetInt : OpeLogText::SetEnumInt).arg(v), [&] {
                           return isInt ? Nd_SetIntValue(camHandle, nodeHandle, v, true)
                                        : Nd_SetEnumIntValue(camHandle, nodeHandle, v, true);
                       });
}

// Not read back: the value stays unknown, so the next read asks the node.
CAM_API_STATUS GenAPINodeItem::setNodeValue(double v)
{
    // Infinite and NaN values never reach the camera. The log line shows the value with 6
    // significant digits.
    return writeNumber(nodeType == OC_NODE_TYPE_FLOAT && std::isfinite(v), false,
                       QString::fromLatin1(OpeLogText::SetFloat).arg(QString::number(v, 'g', 6)),
                       [&] { return Nd_SetFloatValue(camHandle, nodeHandle, v, true); });
}

// ---- re-reads ----

CAM_API_STATUS GenAPINodeItem::updateAccessMode(bool* changed)
{
    // changed is true only when the read succeeds and the mode differs. On success the owner
    // recolours the row at baseIndex.
    if (nodeHandle == 0)
        return CAM_API_STS_NOT_READY;
    OC_NODE_ACCESS_MODE mode = accessMode;
    const CAM_API_STATUS status = Nd_GetAccessMode(camHandle, nodeHandle, &mode);
    if (changed != nullptr)
        *changed = status == kSuccess && mode != accessMode;
    if (status != kSuccess)
        return status;
    accessMode = mode;
    if (owner != nullptr)
        owner->setCellColor(baseIndex);
    return kSuccess;
}

void GenAPINodeItem::updateVals(bool withRanges)
{
    bool changed = false;
    // The value is always re-read with force. The access-mode change result is passed to
    // getNodeValue as its withUnit argument.
    updateAccessMode(&changed);
    getNodeValue(changed, true);
    // Not-implemented nodes have no ranges to read.
    if (accessMode == OC_NODE_ACCESS_MODE_NI)
        return;
    QString log;
    auto range = [&](const char* text) { appendOpeLog(log, QString::fromLatin1(text), OpeLogRange, kSuccess); };
    // The maximum is read on every call; minimum and increment only when withRanges is set. The
    // float increment is read only when the node says it has one.
    if (nodeType == OC_NODE_TYPE_FLOAT) {
        Nd_GetFloatMax(camHandle, nodeHandle, &maxFloat);
        range(OpeLogText::FloatMax);
        if (withRanges) {
            Nd_GetFloatMin(camHandle, nodeHandle, &minFloat);
            range(OpeLogText::FloatMin);
            Nd_GetFloatHasInc(camHandle, nodeHandle, &hasIncFloat);
            range(OpeLogText::FloatHasInc);
            if (hasIncFloat) {
                Nd_GetFloatInc(camHandle, nodeHandle, &incFloat);
                range(OpeLogText::FloatInc);
            }
        }
    } else if (nodeType == OC_NODE_TYPE_INTEGER) {
        Nd_GetIntMax(camHandle, nodeHandle, &maxInt);
        range(OpeLogText::IntMax);
        if (withRanges) {
            Nd_GetIntMin(camHandle, nodeHandle, &minInt);
            range(OpeLogText::IntMin);
            Nd_GetIntInc(camHandle, nodeHandle, &incInt);
            range(OpeLogText::IntInc);
        }
    }
    // The range lines go out only when the log mode reaches range reads.
    if (owner != nullptr && logLevel() >= OpeLogRange)
        emit owner->OpeLogAppended(log);
}

QStringList GenAPINodeItem::getItemsValue()
{
    QStringList list;
    if (nodeType == OC_NODE_TYPE_BOOLEAN)
        return {QStringLiteral("false"), QStringLiteral("true")};
    if (nodeType != OC_NODE_TYPE_ENUMERATION)
        return list;
    uint32_t n = 0;
    lastStatus = Nd_GetNumOfEnumEntries(camHandle, nodeHandle, &n);
    // Entries are listed in index order. Any failing call ends the loop, and the list is emptied
    // below, so a partial list is never returned.
    for (uint32_t i = 0; lastStatus == kSuccess && i < n; ++i) {
        CAM_NODE_HANDLE entry = 0;
        OC_NODE_ACCESS_MODE mode = OC_NODE_ACCESS_MODE_NI;
        if ((lastStatus = Nd_GetEnumEntryByIndex(camHandle, nodeHandle, i, &entry)) != kSuccess ||
            (lastStatus = Nd_GetAccessMode(camHandle, entry, &mode)) != kSuccess)
            break;
        // Only entries whose access mode is write-only or read-only are added to the list.
        if (mode != OC_NODE_ACCESS_MODE_WO && mode != OC_NODE_ACCESS_MODE_RO)
            continue;
        char buf[256] = {};
        uint32_t size = sizeof buf;
        if ((lastStatus = Nd_GetEnumEntryStrValue(camHandle, entry, buf, &size)) != kSuccess)
            break;
        // Each entry name is read into a 256-byte zeroed buffer and cut at its first NUL.
        list << Latin1(buf, sizeof buf);
    }
    if (lastStatus != kSuccess)
        list.clear();
    return list;
}

// Float and integer summaries use the ranges cached by updateVals, not fresh reads. For example,
// fixed notation with precision 2 gives "Max = 100.00, Min = 0.00, Inc = 0.50".
QString GenAPINodeItem::getAdditionalInfo()
{
    switch (nodeType) {
    case OC_NODE_TYPE_FLOAT:
        if (hasIncFloat)
            return QStringLiteral("Max = %1, Min = %2, Inc = %3")
                .arg(getValueStr(maxFloat), getValueStr(minFloat), getValueStr(incFloat));
        return QStringLiteral("Max = %1, Min = %2. Does not have Inc value.").arg(getValueStr(maxFloat), getValueStr(minFloat));
    case OC_NODE_TYPE_ENUMERATION: {
        // The text comes from the cache when it is valid, but the integer value is read fresh on
        // each call.
        const QString text = getNodeValue(false, false);
        return QStringLiteral("Current value is ") + text + QStringLiteral(" (") + QString::number(getEnumIntValue()) +
               QStringLiteral(")");
    }
    case OC_NODE_TYPE_INTEGER: {
        auto form = [this](int64_t v) {
            return representation == OC_NODE_REPRESENTATION_HEX_NUMBER ? Hex8(v) : QString::number(v);
        };
        return QStringLiteral("Max = %1, Min = %2, Inc = %3").arg(form(maxInt), form(minInt), form(incInt));
    }
    default:
        return QString();
    }
}

double GenAPINodeItem::getValidNodeValue(double v) const
{
    // Snapping is left to SliderScale, using the range and increment cached by the last
    // updateVals.
    return SliderScale::ValidFloat(v, minFloat, maxFloat, hasIncFloat, incFloat);
}

int64_t GenAPINodeItem::getValidNodeValue(int64_t v) const { return SliderScale::ValidInt(v, minInt, maxInt, incInt); }

// The combo's current index is remembered when the editor is attached, so
// combo_CurrentIndexChanged can ignore an index equal to it.
void GenAPINodeItem::setEditor(QWidget* w)
{
    editorWidget = w;
    if (editorType == ComboBox)
        if (auto* combo = qobject_cast<QComboBox*>(w))
            comboIndex = combo->currentIndex();
}

// ---- editor slots ----

void GenAPINodeItem::lineEdit_EditingFinished()
{
    // Without an editor, or with a widget that is not a line edit, nothing is written.
    if (auto* edit = qobject_cast<QLineEdit*>(editorWidget.data()))
        lastStatus = setNodeValue(edit->text());
}

void GenAPINodeItem::combo_CurrentIndexChanged(int)
{
    auto* combo = qobject_cast<QComboBox*>(editorWidget.data());
    // An unchanged index writes nothing. A changed one is remembered before the write.
    if (combo == nullptr || combo->currentIndex() == comboIndex)
        return;
    comboIndex = combo->currentIndex();
    lastStatus = setNodeValue(combo->currentText());
    // After a successful enumeration change, every feature is re-read without ranges, so other
    // cells show the camera's current state.
    if (lastStatus == kSuccess && owner != nullptr)
        owner->updateAllFeatures(false);
}

void GenAPINodeItem::button_Clicked()
{
    // The command runs straight away. On success the whole feature list is refreshed with ranges.
    lastStatus = Nd_CmdExecute(camHandle, nodeHandle, true);
    if (lastStatus == kSuccess && owner != nullptr) {
        setReReadPending();
        owner->updateAllFeatures(true);
    }
    // The entry carries no failure suffix; it is only emitted when the log mode reaches writes.
    if (logLevel() >= OpeLogWrite)
        emitEntry(QString::fromLatin1(OpeLogText::CmdExecute));
}

void GenAPINodeItem::spinBox_ValueChanged(int value)
{
    // The spin box value is written directly. On success the cell text follows without a
    // read-back.
    lastStatus = Nd_SetIntValue(camHandle, nodeHandle, value, true);
    if (lastStatus == kSuccess) {
        valueText = QString::number(value);
        showValue();
    }
    if (logLevel() >= OpeLogWrite)
        emitEntry(QString::fromLatin1(OpeLogText::SetInt).arg(value));
}
