// ui/tests/win/screenshot.cpp — window capture to PNG (stored deflate blocks: no
// compression library needed; the files are small enough for test forms).
#include "screenshot.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ui/services.h"

namespace ui::testing {

namespace {

std::uint32_t Crc(const unsigned char* Data, std::size_t N, std::uint32_t C = 0xFFFFFFFFu) {
    static std::uint32_t Table[256];
    static bool Ready = false;
    if (!Ready) {
        for (std::uint32_t I = 0; I < 256; ++I) {
            std::uint32_t V = I;
            for (int K = 0; K < 8; ++K) V = (V & 1) ? 0xEDB88320u ^ (V >> 1) : V >> 1;
            Table[I] = V;
        }
        Ready = true;
    }
    for (std::size_t I = 0; I < N; ++I) C = Table[(C ^ Data[I]) & 0xFF] ^ (C >> 8);
    return C;
}

void Put32(std::vector<unsigned char>& Out, std::uint32_t V) {
    for (int S = 24; S >= 0; S -= 8) Out.push_back(static_cast<unsigned char>(V >> S));
}

void Chunk(std::vector<unsigned char>& Out, const char* Type, const std::vector<unsigned char>& Data) {
    Put32(Out, static_cast<std::uint32_t>(Data.size()));
    std::vector<unsigned char> Body(Type, Type + 4);
    Body.insert(Body.end(), Data.begin(), Data.end());
    Out.insert(Out.end(), Body.begin(), Body.end());
    Put32(Out, Crc(Body.data(), Body.size()) ^ 0xFFFFFFFFu);
}

} // namespace

bool SaveWindowPng(HWND Window, const std::string& FileName) {
    RECT R;
    if (!GetWindowRect(Window, &R)) return false;
    int W = R.right - R.left, H = R.bottom - R.top;
    if (W <= 0 || H <= 0) return false;
    HDC Screen = GetDC(nullptr);
    HDC Mem = CreateCompatibleDC(Screen);
    HBITMAP Bmp = CreateCompatibleBitmap(Screen, W, H);
    HGDIOBJ Old = SelectObject(Mem, Bmp);
    BitBlt(Mem, 0, 0, W, H, Screen, R.left, R.top, SRCCOPY);
    SelectObject(Mem, Old);
    BITMAPINFO BI{};
    BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    BI.bmiHeader.biWidth = W;
    BI.bmiHeader.biHeight = -H;   // top-down
    BI.bmiHeader.biPlanes = 1;
    BI.bmiHeader.biBitCount = 32;
    BI.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> Pixels(static_cast<std::size_t>(W) * H * 4);
    GetDIBits(Mem, Bmp, 0, static_cast<UINT>(H), Pixels.data(), &BI, DIB_RGB_COLORS);
    DeleteObject(Bmp);
    DeleteDC(Mem);
    ReleaseDC(nullptr, Screen);

    // Raw scan lines: filter byte 0, then RGB.
    std::vector<unsigned char> Raw;
    Raw.reserve(static_cast<std::size_t>(H) * (W * 3 + 1));
    for (int Y = 0; Y < H; ++Y) {
        Raw.push_back(0);
        for (int X = 0; X < W; ++X) {
            const unsigned char* P = &Pixels[(static_cast<std::size_t>(Y) * W + X) * 4];
            Raw.push_back(P[2]);
            Raw.push_back(P[1]);
            Raw.push_back(P[0]);
        }
    }
    std::vector<unsigned char> Z{0x78, 0x01};
    std::size_t Pos = 0;
    do {
        std::size_t N = std::min<std::size_t>(65535, Raw.size() - Pos);
        bool Last = Pos + N == Raw.size();
        Z.push_back(Last ? 1 : 0);
        Z.push_back(static_cast<unsigned char>(N & 0xFF));
        Z.push_back(static_cast<unsigned char>(N >> 8));
        Z.push_back(static_cast<unsigned char>(~N & 0xFF));
        Z.push_back(static_cast<unsigned char>((~N >> 8) & 0xFF));
        Z.insert(Z.end(), Raw.begin() + static_cast<std::ptrdiff_t>(Pos), Raw.begin() + static_cast<std::ptrdiff_t>(Pos + N));
        Pos += N;
    } while (Pos < Raw.size());
    std::uint32_t A = 1, B = 0;
    for (unsigned char C : Raw) {
        A = (A + C) % 65521;
        B = (B + A) % 65521;
    }
    Put32(Z, (B << 16) | A);

    std::vector<unsigned char> Png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> Hdr;
    Put32(Hdr, static_cast<std::uint32_t>(W));
    Put32(Hdr, static_cast<std::uint32_t>(H));
    Hdr.insert(Hdr.end(), {8, 2, 0, 0, 0});
    Chunk(Png, "IHDR", Hdr);
    Chunk(Png, "IDAT", Z);
    Chunk(Png, "IEND", {});
    FILE* F = std::fopen(FileName.c_str(), "wb");
    if (!F) return false;
    bool Ok = std::fwrite(Png.data(), 1, Png.size(), F) == Png.size();
    std::fclose(F);
    return Ok;
}

void PumpFor(unsigned Milliseconds) {
    DWORD End = GetTickCount() + Milliseconds;
    do {
        Application->ProcessMessages();
        ::Sleep(10);
    } while (static_cast<int>(End - GetTickCount()) > 0);
}

} // namespace ui::testing
