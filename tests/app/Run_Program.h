// Runs a program with arguments and collects its exit code, standard output and
// standard error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Forks, executes a program in a given working directory and returns what it wrote together with
// how it ended. The child's two output streams go to files in that directory, which the parent
// reads and deletes after the child has ended, so large output cannot fill a pipe and block.
// Because the file names are fixed, runs at the same time need different directories.
struct Program_Result {
    int Exit_Code = -1;
    std::string Out;
    std::string Err;
};

inline std::string Read_Whole_File(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

inline Program_Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& work_dir)
{
    std::string out_path = work_dir + "/.stdout";
    std::string err_path = work_dir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // These paths are opened before chdir, so a relative work_dir means the same place here as
        // in the parent's later reads. A relative program path, however, is resolved after the
        // chdir.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(work_dir.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed; _exit ends the child without flushing stdio buffers
        // copied from the parent.
        _exit(127);
    }
    Program_Result result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status and is reported as -1.
    result.Exit_Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = Read_Whole_File(out_path);
    result.Err = Read_Whole_File(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}
