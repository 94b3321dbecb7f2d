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
// Replays.
inline constexpr char kReplayNotPlayable[] = "The replay %s cannot be played: %s";
inline constexpr char kReplayNotWritten[] = "The replay cannot be written to %s: %s";
// The network match.
inline constexpr char kNoNetwork[] = "The network cannot be used (%s)";
inline constexpr char kCannotHost[] = "The match cannot be hosted on UDP port %u: the port is in use or not allowed";
inline constexpr char kUnknownHost[] = "No host is known by the name %s";
inline constexpr char kNobodyAnswered[] =
    "Nobody answered at %s:%u within %u seconds (a host with another match code, or running another version of the game, does not answer).";
inline constexpr char kHostClosed[] = "The host at %s closed the connection.";
inline constexpr char kWrongCode[] = "The host refused the connection: the match code is not this match's.";
inline constexpr char kOtherVersion[] = "The host refused the connection: it runs another version of the game.";
inline constexpr char kMatchFull[] = "The host refused the connection: the match already has its two players.";
inline constexpr char kOtherPlayerLeft[] = "The other player left the match.";
inline constexpr char kConnectionLost[] = "The connection to the other player was lost.";
inline constexpr char kMatchesDisagree[] = "The two games no longer agree on the match, so it has ended; its replay is in %s.";
inline constexpr char kMatchesDisagreeNotSaved[] =
    "The two games no longer agree on the match, so it has ended; its replay could not be saved.";
// The router asked for the port (--internet): why a friend outside the network cannot join, and
// what would help.
inline constexpr char kNoRouter[] =
    "No router answered (UPnP, NAT-PMP), so a friend outside this network cannot join this way: forward UDP port %u "
    "on the router to this machine's address %s";
inline constexpr char kRouterNotPublic[] =
    "The router's outside address %s is not a public IPv4 address (a private one, or a provider's shared one), so a "
    "friend outside this network cannot join this way: a public IPv4 address from the provider, with UDP port %u "
    "forwarded to this machine's address %s, would help";
inline constexpr char kRouterRefused[] =
    "The router did not forward UDP port %u (%s), so a friend outside this network cannot join this way: forward "
    "the port on the router to this machine's address %s";

inline constexpr const char* kAll[] = {
    kCannotOpenFile, kCannotCreateFile, kStreamWriteError, kUnableToWrite, kBitmapNotValid, kNoProgramFolder,
    kJpegError, kUnsupportedJpeg, kJpegTooLarge, kJpegTooShort, kTooManyScans, kOutOfMemory,
    kNoDisplay, kNoPrimarySurface, kNoSurface, kDisplayMode, kDisplayNotInitialized, kDisplayLost,
    kNoSound, kNoPrimaryBuffer, kImageNotFound, kWaveNotFound, kWaveNotRead,
    kReplayNotPlayable, kReplayNotWritten, kNoNetwork, kCannotHost, kUnknownHost, kNobodyAnswered, kHostClosed,
    kWrongCode, kOtherVersion, kMatchFull, kOtherPlayerLeft, kConnectionLost, kMatchesDisagree,
    kMatchesDisagreeNotSaved, kNoRouter, kRouterNotPublic, kRouterRefused,
};

}  // namespace brastelon::messages
