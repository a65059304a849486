/*
 * Reads and writes the watch list file as one serialized property bag. Load opens the file with
 * kMaxBytes as its limit, deserializes it into a local bag and parses the list into a local copy.
 * It assigns that copy only once it reads, then applies the settings from the same bag. Save fills
 * a bag from settings and list and writes it through WriteArchiveFile.
 */
#include "setup/io/WatchListFile.h"

#include "foundation/DPropertyList.h"
#include "foundation/FileHelpers.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"
#include "setup/io/WatchDisplaySettings.h"
#include "setup/io/WatchRegisterList.h"

int CWatchListFile::Load(const char* path, CWatchRegisterList& list, CWatchDisplaySettings& settings,
                         CString& error)
{
    CFile file;
    // OpenToRead fills error; the prefix only names the operation.
    if (!file.OpenToRead(path, kMaxBytes, "a watch list file", error)) {
        error = "Cannot load the watch list: " + error;
        return 0;
    }
    const CString name = CRegularFile::ShowableName(path);
    CDPropertyList bag;
    // Any std::exception while deserializing reports the file as damaged before list or settings
    // are touched.
    try {
        CArchive ar(&file, CArchive::load);
        bag.Serialize(ar);
        ar.Close();
    } catch (const std::exception&) {
        error.Format("The watch list file %s is damaged or not a watch list file.", name.GetString());
        return 0;
    }
    CWatchRegisterList loaded;
    CString problem;
    if (!loaded.LoadFromBag(bag, &problem)) {
        error.Format("The watch list file %s is damaged: %s", name.GetString(), static_cast<const char*>(problem));
        return 0;
    }
    // Assigned only after LoadFromBag succeeds; the settings come from the same bag afterwards.
    list = loaded;
    settings.LoadFromBag(bag);
    return 1;
}

int CWatchListFile::Save(const char* path, const CWatchRegisterList& list, const CWatchDisplaySettings& settings,
                         CString& error)
{
    CDPropertyList bag;
    settings.SaveToBag(bag);
    list.SaveToBag(bag);
    CString why;
    // On failure why receives the reason, which goes into error with the file's showable name.
    if (WriteArchiveFile(path, [&](CArchive& ar) { bag.Serialize(ar); }, &why))
        return 1;
    error.Format("Cannot write the watch list file %s (%s).", CRegularFile::ShowableName(path).GetString(),
                 why.GetString());
    return 0;
}
