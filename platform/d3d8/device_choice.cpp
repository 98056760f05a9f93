// The one table of devices and the one variable that forces one of them.
#include "platform/d3d8/device_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/soft/soft_objects.h"
#include "hints.h"

namespace {

const char* forcedName = nullptr;

IDirect3DDevice8* CreateSoftware(IDirect3D8* direct3D, D3DDEVTYPE type, HWND window, DWORD flags,
                                 const D3DPRESENT_PARAMETERS& parameters, bool, char*, size_t) {
  return CreateSoftDevice(direct3D, type, window, flags, parameters);
}

struct DeviceEntry {
  const char* name;
  const char* description;
  // Null when the device cannot run here (`why` says why); with `needsHardware`, also when its
  // driver draws on the processor.
  IDirect3DDevice8* (*create)(IDirect3D8*, D3DDEVTYPE, HWND, DWORD, const D3DPRESENT_PARAMETERS&, bool needsHardware,
                              char* why, size_t whySize);
};

const DeviceEntry kDevices[] = {
    {"gl", "the OpenGL device", CreateGlDevice},
    {"software", "the software device", CreateSoftware},
};
constexpr int kDeviceCount = int(sizeof kDevices / sizeof kDevices[0]);
constexpr int kSoftware = kDeviceCount - 1;

// The forced device's index, or -1.
int ForcedDevice() {
  const char* name = forcedName;
  if (name == nullptr) {
    // The hint's choices name the devices in the table's order.
    const int chosen = HintChoice("VESPERGLEN_DEVICE", -1);
    name = chosen >= 0 ? kDevices[chosen].name : nullptr;
  }
  for (int i = 0; name != nullptr && i < kDeviceCount; ++i) {
    if (std::strcmp(name, kDevices[i].name) == 0) return i;
  }
  return -1;
}

bool Recording() {
  return HintText("VESPERGLEN_CAPTURE") != nullptr;
}

void TellChoice(const DeviceEntry& entry, const char* detail) {
  static bool told = false;
  if (told || !(HintFlag(kHintFps) || HintFlag(kHintVerbose))) return;
  told = true;
  std::fprintf(stderr, "Drawing with %s%s%s\n", entry.description, detail[0] ? ": " : "", detail);
}

}  // namespace

IDirect3DDevice8* CreateChosenDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND window, DWORD flags,
                                     const D3DPRESENT_PARAMETERS& parameters) {
  char why[256] = "";
  int forced = ForcedDevice();
  if (forced >= 0) {
    IDirect3DDevice8* device = kDevices[forced].create(direct3D, type, window, flags, parameters, false, why, sizeof why);
    if (device != nullptr) {
      TellChoice(kDevices[forced], why);
      return device;
    }
    std::fprintf(stderr, "VESPERGLEN_DEVICE=%s: %s; drawing with the software device\n", kDevices[forced].name, why);
  } else if (!Recording() && WinsysHasDisplay()) {
    // Recorded and headless runs keep the reference device; shown runs take the first that
    // draws on a GPU.
    for (int i = 0; i < kSoftware; ++i) {
      IDirect3DDevice8* device = kDevices[i].create(direct3D, type, window, flags, parameters, true, why, sizeof why);
      if (device != nullptr) {
        TellChoice(kDevices[i], why);
        return device;
      }
    }
  }
  IDirect3DDevice8* device = kDevices[kSoftware].create(direct3D, type, window, flags, parameters, false, why, sizeof why);
  TellChoice(kDevices[kSoftware], why);
  return device;
}

void Direct3DForceDevice(const char* name) { forcedName = name; }

const char* Direct3DDeviceName(IDirect3DDevice8* device) { return IsGlDevice(device) ? "gl" : "software"; }
