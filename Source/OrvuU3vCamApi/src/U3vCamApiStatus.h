// Status codes of the camera library and the fixed tables that turn the transport's
// codes into them.
#pragma once

#include "UcExport.h"
#include "StatusTrace.h"

enum : uint32_t {
    U3V_CAM_API_STS_SUCCESS = 0,
    U3V_CAM_API_STS_NOT_INITIALIZED = 1,
    U3V_CAM_API_STS_ALREADY_INITIALIZED = 2,
    U3V_CAM_API_STS_ALREADY_OPENED = 4,
    U3V_CAM_API_STS_ALREADY_ACTIVATED = 5,
    U3V_CAM_API_STS_INVALID_CAMERA_INDEX = 6,
    U3V_CAM_API_STS_INVALID_CAMERA_HANDLE = 7,
    U3V_CAM_API_STS_INVALID_NODE_HANDLE = 8,
    U3V_CAM_API_STS_INVALID_STREAM_HANDLE = 9,
    U3V_CAM_API_STS_INVALID_REQUEST_HANDLE = 10,
    U3V_CAM_API_STS_INVALID_EVENT_HANDLE = 11,
    U3V_CAM_API_STS_INVALID_IMAGE_HANDLE = 12,
    U3V_CAM_API_STS_INVALID_PARAMETER = 13,
    U3V_CAM_API_STS_BUFFER_TOO_SMALL = 14,
    U3V_CAM_API_STS_NO_MEMORY = 15,
    U3V_CAM_API_STS_MEMORY_NO_ACCESS = 16,
    U3V_CAM_API_STS_NOT_IMPLEMENTED = 17,
    U3V_CAM_API_STS_TIMEOUT = 18,
    U3V_CAM_API_STS_CAMERA_NOT_RESPONDING = 19,
    U3V_CAM_API_STS_EMPTY_COMPLETE_QUEUE = 20,
    U3V_CAM_API_STS_XML_LOAD_ERR = 0x101,
    U3V_CAM_API_STS_GENICAM_ERR = 0x102,
    U3V_CAM_API_STS_INVALID_ADDRESS = 0x801,
    U3V_CAM_API_STS_WRITE_PROTECT = 0x802,
    U3V_CAM_API_STS_BAD_ALIGNMENT = 0x803,
    U3V_CAM_API_STS_ACCESS_DENIED = 0x804,
    U3V_CAM_API_STS_BUSY = 0x805,
    U3V_CAM_API_STS_REQUEST_TIMEOUT = 0x1001,
    U3V_CAM_API_STS_BUFFER_FULL = 0x1004,
    U3V_CAM_API_STS_UNEXPECTED_BUFFER_SIZE = 0x1005,
    U3V_CAM_API_STS_PACKET_STATUS_ERROR = 0x1007,
    U3V_CAM_API_STS_MISSING_PACKETS = 0x100A,
    U3V_CAM_API_STS_FLUSH_REQUESTED = 0x100B,
    U3V_CAM_API_STS_FLUSHED_BY_D0EXIT = 0x100D,
    U3V_CAM_API_STS_FLUSHED_BY_CAMERA_REMOVE = 0x100E,
    U3V_CAM_API_STS_DATA_DISCARDED = 0xA100,
    U3V_CAM_API_STS_FUNCTION_NOT_AVAILABLE = 0xB000,
    U3V_CAM_API_STS_UNSUCCESSFUL = 0xFFFFFFFF,
};

// Log levels of the exit trace line.
enum : uint32_t { UC_LOG_DEBUG = 0, UC_LOG_INFO = 1, UC_LOG_WARN = 2, UC_LOG_ERROR = 3, UC_LOG_FATAL = 4 };

// Names of the statuses as the exit trace prints them, with the level of that line.
extern const orvu::StatusName kUcStatusNames[];
extern const size_t kUcStatusNameCount;

// Transport function status to camera library status.
U3V_CAM_API_STATUS ConvU3vApiStatus(uint32_t transportStatus);
// Completed stream or event request status to camera library status.
U3V_CAM_API_STATUS ConvU3vReqStatus(uint32_t requestStatus);
// Control acknowledge (GenCP) status to camera library status.
U3V_CAM_API_STATUS ConvGenCpStatus(uint32_t ackStatus);
