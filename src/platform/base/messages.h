#pragma once
// Every message the game shows in its error dialog and on standard error, in one place: the code
// formats these (printf-style: %s a path or a name, %d and %u numbers), and a test holds the
// manual page's list of messages to them. A message may be followed by the system's reason.
namespace brastelon::messages {

// The files.
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kStreamWriteError[] = "Stream write error";
inline constexpr char kUnableToWrite[] = "Unable to write to %s";
inline constexpr char kBitmapNotValid[] = "Bitmap image is not valid";
inline constexpr char kNoProgramFolder[] = "Cannot find the folder of the program file (/proc/self/exe cannot be read)";
// The picture.
inline constexpr char kJpegError[] = "JPEG error #%d";
inline constexpr char kUnsupportedJpeg[] = "Unsupported JPEG picture (%d colour components)";
inline constexpr char kJpegTooLarge[] = "JPEG picture too large (%ux%u)";
inline constexpr char kJpegTooShort[] = "JPEG file too short for a %ux%u picture";
inline constexpr char kTooManyScans[] = "JPEG picture has more than %d scans";
inline constexpr char kOutOfMemory[] = "Out of memory";
// The display and the sound.
inline constexpr char kNoDisplay[] = "DirectDraw cannot be initialized";
inline constexpr char kNoPrimarySurface[] = "Primary Surface cannot be made";
inline constexpr char kNoSurface[] = "Surface cannot be made";
inline constexpr char kDisplayMode[] = "Display mode cannot be changed (%dx%d 16bit)";
inline constexpr char kDisplayNotInitialized[] = "The display is not initialized";
inline constexpr char kDisplayLost[] = "The connection to the display was lost";
inline constexpr char kNoSound[] = "DirectSound cannot be initialized";
inline constexpr char kNoPrimaryBuffer[] = "Primary Buffer cannot be made";
// Items the program carries, which a broken build may lack.
inline constexpr char kImageNotFound[] = "Image '%s' not found";
inline constexpr char kWaveNotFound[] = "Wave '%s' not found";
inline constexpr char kWaveNotRead[] = "Wave '%s' cannot be read: %s";

inline constexpr const char* kAll[] = {
    kCannotOpenFile, kCannotCreateFile, kStreamWriteError, kUnableToWrite, kBitmapNotValid, kNoProgramFolder,
    kJpegError, kUnsupportedJpeg, kJpegTooLarge, kJpegTooShort, kTooManyScans, kOutOfMemory,
    kNoDisplay, kNoPrimarySurface, kNoSurface, kDisplayMode, kDisplayNotInitialized, kDisplayLost,
    kNoSound, kNoPrimaryBuffer, kImageNotFound, kWaveNotFound, kWaveNotRead,
};

}  // namespace brastelon::messages
