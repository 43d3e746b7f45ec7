/*
 * Supplies the text pieces of the operation log. Preamble opens the camera and declares the
 * handles, LookUp fetches a node by name, and Failure formats a status code. The Set and Get
 * strings are the call lines for each read or write.
 */
#include "OperationLog.h"

namespace OpeLogText {

QString Preamble()
{
    // The "...." stands in the logged code for the open arguments, which the log does not spell
    // out.
    return QStringLiteral("Orvu::CAM_API_STATUS status = Orvu::CAM_API_STS_SUCCESS;\n") +
           QStringLiteral("Orvu::CAM_HANDLE hCam = NULL;\nstatus = Orvu::Cam_Open( camIndex, &hCam, .... );\n") +
           QStringLiteral("Orvu::CAM_NODE_HANDLE hNode = NULL;\n");
}

QString LookUp(const QString& nodeName)
{
    // The node name is put between the quotes exactly as given. For example, ExposureTime gives
    // Nd_GetNode(hCam, "ExposureTime", &hNode).
    return QStringLiteral("status = Orvu::Nd_GetNode(hCam, \"%1\", &hNode);\n").arg(nodeName);
}

QString Failure(uint32_t status)
{
    // The status is written as eight lowercase hex digits with leading zeros, e.g. 255 gives
    // "Failed!! Status code: 0x000000ff.".
    return QStringLiteral("Failed!! Status code: 0x%1.\n").arg(status, 8, 16, QLatin1Char('0'));
}

// The texts are kept as the program has always written them, slips included.
const char* const SetInt = "status = Orvu::Nd_SetIntValue(hcam, hNode, %1);\n";
// Each Set text has one %1 placeholder for the written value. The string ones put it inside
// quotes.
const char* const SetBool = "status = Orvu::Nd_SetBoolValue(hCam, hNode, %1);\n";
const char* const CmdExecute = "status = Orvu::Nd_CmdExecute'hCam, hNode);\n";
const char* const SetFloat = "status = Orvu::Nd_SetFloatValue(hCam, hNode, %1);\n";
const char* const SetStr = "status = Orvu::Nd_SetStrValue(hCam, hNode, \"%1\");\n";
const char* const SetEnumStr = "status = Orvu::Nd_SetEnumStrValue(hCam, hNode, \"%1\");\n";
const char* const SetEnumInt = "status = Orvu::Nd_SetEnumIntValue(hCam, hNode, %1);\n";
// The Get texts have no placeholder: each declares its result variable and then shows the call.
const char* const GetInt = "int64_t llVal = 0;\nstatus = Orvu::Nd_GetIntValue(hCam, hNode, &llVal);\n";
const char* const GetBool = "bool bVal = false;\nstatus = Orvu::Nd_GetBooltValue(hCam, hNode, &bVal);\n";
const char* const GetFloat = "int64_t llVal = 0;\nstatus = Orvu::Nd_GetFloatValue(hCam, hNode, &llVal);\n";
// String reads take two calls. The first, with a NULL buffer, learns the length. The second fills
// a buffer of that length, and "...." marks where the value would be used.
const char* const GetStr =
    "int len = 0\nchar *buf = NULL\nstatus = Orvu::Nd_GetStrValue(hCam, hNode, NULL, &len);\n"
    "if((Orvu::CAM_API_STS_SUCCESS == status) && (len > 0)){\n    buf = new char[len];\n"
    "    status = Orvu::Nd_GetStrValue(hCam, hNode, buf, &len);\n    if(Orvu::CAM_API_STS_SUCCESS == status){\n"
    "        ....;\n    }\n    delete[] buf;\n    buf = NULL;\n}\n";
const char* const GetEnumStr =
    "int len = 0\nchar *buf = NULL\nstatus = Orvu::Nd_GetEnumStrValue(hCam, hNode, NULL, &len);\n"
    "if((Orvu::CAM_API_STS_SUCCESS == status) && (len > 0)){\n    buf = new char[len];\n"
    "    status = Orvu::Nd_GetEnumStrValue(hCam, hNode, buf, &len);\n    if(Orvu::CAM_API_STS_SUCCESS == status){\n"
    "        ....;\n    }\n    delete[] buf;\n    buf = NULL;\n}\n";
const char* const GetEnumInt = "int64_t llVal = 0;\nstatus = Orvu::Nd_GetEnumIntValuec(hCam, hNode, &llVal);\n";
// Range queries: maximum, minimum and increment, with floats adding whether an increment exists.
const char* const FloatMax = "double dMax = 0;\nstatus = Orvu::Nd_GetFloatMax(hCam, hNode, &dMax);\n";
const char* const FloatMin = "double dMin = 0;\nstatus = Orvu::Nd_GetFloatMin(hCam, hNode, &dMin);\n";
const char* const FloatHasInc = "bool hasInc = 0;\nstatus = Orvu::Nd_GetFloatHasInc(hCam, hNode, &hasInc);\n";
const char* const FloatInc = "double dInc = 0;\nstatus = Orvu::Nd_GetFloatInc(hCam, hNode, &dInc);\n";
const char* const IntMax = "int64_t llMax = 0;\nstatus = Orvu::Nd_GetIntMax(hCam, hNode, &llMax);\n";
const char* const IntMin = "int64_t llMin = 0;\nstatus = Orvu::Nd_GetIntMin(hCam, hNode, &llMin);\n";
const char* const IntInc = "int64_t llInc = 0;\nstatus = Orvu::Nd_GetIntInc(hCam, hNode, &llInc);\n";

}  // namespace OpeLogText
