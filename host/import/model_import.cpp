/*
 * Imports a model by having a child process read it and then making the ImportedModel from the
 * bytes it sends back. StartChild launches the reader; TakeChild waits for it and hands its result
 * to TakeResult. PendingImport divides these halves between its constructor and Finish, so the
 * caller can work in between, while ImportModel runs both in one go. A path is checked before any
 * child starts; bytes in memory skip that check. Failures return false with a one-line reason.
 */
#include "host/import/model_import.h"

#include <assimp/Importer.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "host/import/import_child.h"
#include "host/import/import_in_child.h"
#include "host/import/import_result.h"
#include "host/import/model_source.h"
#include "host/platform/file_kind.h"

namespace host {
namespace {

bool CheckReadable(const std::string& path, std::string* error) {
    // The kind comes first because a directory can be readable and have a size, and so would pass
    // both later tests.
    const FileKind kind = KindOfFile(path);
    if (kind != FileKind::kRegular) {
        *error = kind == FileKind::kDirectory ? "is a directory, not a model file"
                                              : WhyNotARegularFile(path);
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        *error = "cannot be read (permission denied)";
        return false;
    }
    struct stat info {};
    // Only a size known to be zero refuses the file; a failing stat does not.
    if (stat(path.c_str(), &info) == 0 && info.st_size == 0) {
        *error = "empty file";
        return false;
    }
    return true;
}

bool StartChild(const ModelSource& source, const ImportOptions& options, IsolatedChild* child,
                std::string* error) {
    // Read by the child right after the fork, from its copy of this frame.
    const auto work = [&](int fd, ChildProgress& progress, std::string* reason) {
        return ReadInChild(source, options, fd, progress, reason);
    };
    return child->Start(ChildLimits{options.budget.megabytes, options.budget.seconds}, work, error);
}

// The limit of the budget a child that failed passed, if that is why.
ImportLimit LimitPassed(const IsolatedChild& child) {
    // A passed memory or time limit takes precedence; the child's refusal code is consulted only
    // for kNone.
    switch (child.LimitPassed()) {
    case ChildLimit::kMemory:
        return ImportLimit::kMegabytes;
    case ChildLimit::kTime:
        return ImportLimit::kSeconds;
    case ChildLimit::kNone:
        break;
    }
    return ImportLimit(child.Refusal()); // CollectMeshArrays's, from the child
}

bool TakeChild(IsolatedChild& child, const ModelSource& source, const ImportOptions& options,
               ImportedModel* model, std::string* error) {
    SharedBytes result;
    if (!child.Finish(options.progress, &result, error)) {
        model->limitPassed = LimitPassed(child);
        return false;
    }
    return TakeResult(std::move(result), source, options, model, error);
}

} // namespace

PendingImport::PendingImport(const std::string& path, ImportOptions options)
    : path_(path), options_(std::move(options)), child_(std::make_unique<IsolatedChild>()) {
    // The && keeps a refused path from starting a child, and error_ holds the reason until Finish.
    // The temporary source lasts until StartChild returns.
    started_ =
        CheckReadable(path_, &error_) && StartChild({path_}, options_, child_.get(), &error_);
}

// Defined here, where IsolatedChild is complete: the header only declares it, and unique_ptr needs
// the whole type to delete it.
PendingImport::~PendingImport() = default;

bool PendingImport::Finish(ImportedModel* model, std::string* error, ImportProgress progress) {
    if (finished_) {
        *error = "the import was taken already";
        return false;
    }
    // Set before anything can fail, so a second call is refused even after a failed first one, and
    // leaves *model untouched.
    finished_ = true;
    if (progress)
        options_.progress = std::move(progress);
    *model = ImportedModel{};
    if (!started_) {
        *error = error_;
        return false;
    }
    return TakeChild(*child_, {path_}, options_, model, error);
}

bool ImportModel(const std::string& path, const ImportOptions& options, ImportedModel* model,
                 std::string* error) {
    PendingImport pending(path, options);
    return pending.Finish(model, error);
}

bool ImportModelFromMemory(const void* bytes, std::size_t size, const std::string& name,
                           const ImportOptions& options, ImportedModel* model, std::string* error) {
    *model = ImportedModel{};
    // A null pointer must stop here: ModelSource takes null bytes to mean a file, so `name` would
    // be treated as a path.
    if (bytes == nullptr || size == 0) {
        *error = "empty file";
        return false;
    }
    const ModelSource source{name, bytes, size};
    IsolatedChild child;
    return StartChild(source, options, &child, error) &&
           TakeChild(child, source, options, model, error);
}

std::string ImportableExtensions() {
    Assimp::Importer importer;
    std::string list;
    importer.GetExtensionList(list);
    return list;
}

} // namespace host
