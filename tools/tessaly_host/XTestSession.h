#pragma once

// A second connection to the X server, as a test user's input and eyes: it
// moves the pointer, clicks and types through the XTest extension and reads
// the screen's pixels. Kept free of framework headers (the X headers define
// names the framework uses). Also counts the X protocol errors of the whole
// process by kind. Linux only; the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaly::host::x11
{
// What the process's X error handler has seen so far.
struct ErrorCounts
{
    int total = 0;
    int badAtom = 0;       // asked for an atom that does not exist (no window manager runs)
    std::string lastOther; // the last error that was not BadAtom: "error E, request R.m"
};

// Called by the process's X error handler with Xlib's error event.
void noteError(const void* errorEvent);
ErrorCounts errorCounts();

// A picture of part of the screen: 0x00RRGGBB per pixel, row by row.
struct Picture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    // The share of pixels of the most common colour (1 for a uniform picture), and the
    // number of distinct colours (counted up to 4096).
    double dominantShare() const;
    int distinctColours() const;
    // The share of pixels that differ between two pictures of one size (1 when the sizes differ).
    double differenceFrom(const Picture& other) const;
    // Writes the picture as a binary PPM (for looking at a walk's steps).
    bool writePpm(const std::string& path) const;
};

class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when the display could not be opened or lacks the XTest extension.
    bool isOpen() const noexcept;
    const std::string& problem() const noexcept { return why; }

    int screenWidth() const;
    int screenHeight() const;
    // A window's top-left corner in screen pixels (false for an unknown window).
    bool windowOrigin(unsigned long window, int& x, int& y) const;
    // The windows at any depth below a window that a framework's peer made (those
    // carrying window manager hints, which a host's plain embedding windows lack),
    // and how many of them are viewable.
    std::vector<unsigned long> peerWindowsBelow(unsigned long window, int* viewable = nullptr) const;
    // Whether the keyboard focus is on a window at any depth below a window (not on it).
    bool isFocusBelow(unsigned long window) const;

    // Input as a user gives it, in screen pixels; each call is flushed to the server.
    void moveTo(int x, int y);
    void click(int x, int y, int button = 1);
    void pressEscape();
    // Presses and releases the key of an X keysym (0x20 for the space bar).
    void pressKey(unsigned long keysym);

    // The screen's pixels in a rectangle, cut to the screen (empty outside it).
    Picture grab(int x, int y, int width, int height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::string why;
};
} // namespace tessaly::host::x11
