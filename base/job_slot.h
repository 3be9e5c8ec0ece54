#pragma once
// The private file names a conversion job writes (its source script, its two-pass statistics and
// the first pass's throw-away picture) carry the job's slot: the lowest number no other living
// job of the process holds. A job that runs alone always has slot 0 and the names the front end
// has always used; jobs that run beside it get names of their own, so that no job reads or
// removes another's files.
namespace velmora {

class JobSlot {
public:
    JobSlot() = default;
    ~JobSlot();
    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;

    // The slot, taken on first use and kept until the job ends.
    int Number();

private:
    int m_number = -1;
};

}  // namespace velmora
