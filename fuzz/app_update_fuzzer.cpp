// The release feed's answer (from the network) and the version names in it:
// any bytes read without harm, a version that reads shows as one that reads
// back equal, and only allowed addresses are ever offered for download.
#include "features/appupdate/rules/app_update_plan.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray bytes = FuzzInput::bytes(data, size);
    if (const auto version = AppVersion::parse(QString::fromUtf8(bytes)))
        require(AppVersion::parse(version->display()) == version);
    if (const auto release = GitHubRelease::decode(bytes)) {
        (void)release->version();
        if (const auto zip = release->zipAsset()) {
            require(AppUpdatePlan::isAllowedDownload(zip->browserDownloadURL));
            if (const auto signature = release->signatureAsset(*zip))
                require(AppUpdatePlan::isAllowedDownload(signature->browserDownloadURL));
        }
    }
    (void)AppUpdatePlan::newestICloud(QString::fromUtf8(bytes).split(QLatin1Char('\n')));
    return 0;
}
