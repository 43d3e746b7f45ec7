// The operation log: for each camera operation of the feature browser, the lines of application
// code that would perform it with the camera API.
#pragma once

#include <QString>

#include <cstdint>

enum OperationLogMode : int {
    OpeLogNone = 0,
    OpeLogWrite = 1,
    OpeLogRead = 2,
    OpeLogRange = 3,
};

namespace OpeLogText {
QString Preamble();
QString LookUp(const QString& nodeName);
QString Failure(uint32_t status);

extern const char* const SetInt;
extern const char* const SetBool;
extern const char* const CmdExecute;
extern const char* const SetFloat;
extern const char* const SetStr;
extern const char* const SetEnumStr;
extern const char* const SetEnumInt;
extern const char* const GetInt;
extern const char* const GetBool;
extern const char* const GetFloat;
extern const char* const GetStr;
extern const char* const GetEnumStr;
extern const char* const GetEnumInt;
extern const char* const FloatMax;
extern const char* const FloatMin;
extern const char* const FloatHasInc;
extern const char* const FloatInc;
extern const char* const IntMax;
extern const char* const IntMin;
extern const char* const IntInc;
}  // namespace OpeLogText
