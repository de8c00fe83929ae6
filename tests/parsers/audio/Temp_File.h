// A file of given bytes in the temporary directory, named with the process id, removed
// when the object goes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace AudioFileTest {

class Temp_File {
public:
    Temp_File(const std::string& name, const std::vector<std::uint8_t>& bytes)
        : Path_((std::filesystem::temp_directory_path()
                 / ("quorvinta-audio-" + std::to_string(::getpid()) + "-" + name))
                    .string())
    {
        std::ofstream out(Path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~Temp_File() { std::filesystem::remove(Path_); }
    Temp_File(const Temp_File&) = delete;
    Temp_File& operator=(const Temp_File&) = delete;
    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};

} // namespace AudioFileTest
