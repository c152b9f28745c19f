#pragma once
// The server's update notice and the version rules the settings and update dialogs apply.
// The loading scene stores the notice with Set() once the server answered; until then (and
// offline) Known() is null and the update check does nothing.

#include <optional>
#include <string>

struct UpdateNotice {
    std::string title;
    std::string des;
    std::string path;            // package URL
    std::string force_version;   // below it the game may not be played
    std::string latest_version;  // below it an update is offered

    static const UpdateNotice* Known();
    static void Set(std::optional<UpdateNotice> notice);
};

// What the update dialog's close button does for an installed version number.
enum class UpdateCloseAction { Quit, Close, Nothing };

// "1.0.3" reads 103; text that is not digits and dots reads 0 (logged).
int VersionNumber(const std::string& versionText);
// The installed application's version number.
int AppVersionNumber();
// A notice field as a number; an unreadable one reads 0, so it never forces anything.
int NoticeVersion(const std::string& field);

UpdateCloseAction CloseActionFor(int version, const UpdateNotice& notice);
bool IsLatest(int version, const UpdateNotice& notice);
