/*
 * A test fixture that loads the fake D2XX library under the name the program uses, resolves its
 * control functions, and resets it before each test. Because FTDIDirect loads that same library,
 * the controls act on the devices that the tested code sees. SetUp fails the test if any control
 * is missing, so tests can call the controls without checking them.
 */
#pragma once
// Reaches the test D2XX library's controls; the library stays loaded for the whole test,
// so every FTDIDirect made meanwhile shares its devices.
#include <gtest/gtest.h>

#include "DynamicLibrary.h"
#include "fakeftdi/FakeFtdiControl.h"

struct FakeFtdi : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(lib.Load(vexo::platform::FTDILibraryName())) << lib.LoadError();
        Reset = Get<tFakeFtdi_Reset>("FakeFtdi_Reset");
        SetListNotReady = Get<tFakeFtdi_SetListNotReady>("FakeFtdi_SetListNotReady");
        SetDeviceInfo = Get<tFakeFtdi_SetDeviceInfo>("FakeFtdi_SetDeviceInfo");
        Inject = Get<tFakeFtdi_Inject>("FakeFtdi_Inject");
        Take = Get<tFakeFtdi_Take>("FakeFtdi_Take");
        SetWriteLimit = Get<tFakeFtdi_SetWriteLimit>("FakeFtdi_SetWriteLimit");
        ForceStatus = Get<tFakeFtdi_ForceStatus>("FakeFtdi_ForceStatus");
        GetState = Get<tFakeFtdi_GetState>("FakeFtdi_GetState");
        ASSERT_TRUE(Reset && SetListNotReady && SetDeviceInfo && Inject && Take && SetWriteLimit &&
                    ForceStatus && GetState);
        // Each test starts with two devices, indexes 0 and 1.
        Reset(2);
    }

    // Casts the resolved symbol to the control's function type. SetUp checks every result.
    template <typename T> T Get(const char* name) { return reinterpret_cast<T>(lib.Symbol(name)); }

    tFakeFtdiState State(std::uint32_t index) {
        tFakeFtdiState s{};
        GetState(index, &s);
        return s;
    }

    std::vector<std::uint8_t> TakeAll(std::uint32_t index) {
        // Take returns how many bytes it copied, and the 70000-byte buffer is cut to that count.
        std::vector<std::uint8_t> bytes(70000);
        bytes.resize(Take(index, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return bytes;
    }

    vexo::platform::TDynamicLibrary lib;
    tFakeFtdi_Reset Reset = nullptr;
    tFakeFtdi_SetListNotReady SetListNotReady = nullptr;
    tFakeFtdi_SetDeviceInfo SetDeviceInfo = nullptr;
    tFakeFtdi_Inject Inject = nullptr;
    tFakeFtdi_Take Take = nullptr;
    tFakeFtdi_SetWriteLimit SetWriteLimit = nullptr;
    tFakeFtdi_ForceStatus ForceStatus = nullptr;
    tFakeFtdi_GetState GetState = nullptr;
};
