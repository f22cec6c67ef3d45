#include "FtpTestServer.h"

#include "cli/FetchCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace trevix {
namespace {

using namespace trevix::test;

TEST(FetchUrlTest, TakesAddressesApart) {
    const struct {
        const char* Url;
        const char* User;
        const char* Host;
        const char* Port;
        const char* Directory;
        const char* File;
    } cases[] = {
        {"ftp://bob@example.com:2121/logs/access.log", "bob", "example.com", "2121", "logs", "access.log"},
        {"FTP://bob@example.com/access.log", "bob", "example.com", "", "", "access.log"},
        {"ftp://example.com/a/b/c.log", "anonymous", "example.com", "", "a/b", "c.log"},
        {"ftp://bob@example.com/%2Fvar/log/x.gz", "bob", "example.com", "", "/var/log", "x.gz"},
        {"ftp://bob@example.com/%2F/x.gz", "bob", "example.com", "", "/", "x.gz"},
        {"ftp://bob@example.com/%2fx.gz", "bob", "example.com", "", "/", "x.gz"},
        {"ftp://me%40home@example.com/error%20log.txt", "me@home", "example.com", "", "", "error log.txt"},
        {"ftp://bob@[::1]:21/x.log", "bob", "::1", "21", "", "x.log"},
        {"ftp://bob@example.com//a//x.log", "bob", "example.com", "", "a", "x.log"},
        {"ftp://bob@example.com/a%2Fb", "bob", "example.com", "", "", "a/b"}, // refused when downloading
    };
    for (const auto& c : cases) {
        std::string error;
        const auto url = ParseFetchUrl(c.Url, error);
        ASSERT_TRUE(url.has_value()) << c.Url << ": " << error;
        EXPECT_EQ(url->User, c.User) << c.Url;
        EXPECT_EQ(url->Host, c.Host) << c.Url;
        EXPECT_EQ(url->Port, c.Port) << c.Url;
        EXPECT_EQ(url->Directory, c.Directory) << c.Url;
        EXPECT_EQ(url->File, c.File) << c.Url;
    }
}

TEST(FetchUrlTest, RefusesUnusableAddresses) {
    const struct {
        const char* Url;
        const char* ErrorStart;
    } cases[] = {
        {"http://example.com/x.log", "Not an ftp:// address"},
        {"ftp://bob:secret@example.com/x.log", "Passwords are not taken from the command line"},
        {"ftp://bob@example.com/logs/", "No file name"},
        {"ftp://bob@example.com", "No file name"},
        {"ftp://bob@/x.log", "No server"},
        {"ftp://bob@example.com:ftp/x.log", "Invalid port"},
        {"ftp://bob@example.com:70000/x.log", "Invalid port"},
        {"ftp://bob@example.com/%zz.log", "Invalid %-escape"},
        {"ftp://bob@[::1/x.log", "Invalid server"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseFetchUrl(c.Url, error).has_value()) << c.Url;
        EXPECT_EQ(error.rfind(c.ErrorStart, 0), 0u) << c.Url << ": " << error;
    }
}

TEST(FetchUrlTest, ResolvesFoldersAgainstTheLoginFolder) {
    const struct {
        const char* Login;
        const char* Directory;
        const char* Folder;
    } cases[] = {
        {"/", "", "/"},
        {"/home/bob/", "", "/home/bob/"},
        {"/home/bob/", "logs", "/home/bob/logs/"},
        {"/home/bob/", "/var/log", "/var/log/"},
        {"/home/bob/", "../alice/./logs", "/home/alice/logs/"},
        {"/", "../../x", "/x/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveRemoteFolder(c.Login, c.Directory), c.Folder) << c.Directory;
}

class FetchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << server.Error();
        passwordFile = secrets / "password";
        WriteFile(passwordFile, std::string(kFtpPassword) + "\r\nsecond line ignored\n");
        std::filesystem::permissions(passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        openPasswordFile = secrets / "open-password";
        WriteFile(openPasswordFile, std::string(kFtpPassword) + "\n");
        std::filesystem::permissions(openPasswordFile, std::filesystem::perms(0644));
        notAFolder = secrets / "plain.txt";
        WriteFile(notAFolder, "x");
        unsetenv("TREVIX_FTP_PASSWORD");
    }
    void TearDown() override { unsetenv("TREVIX_FTP_PASSWORD"); }

    std::string Url(const std::string& path) const {
        return "ftp://" + std::string(kFtpUser) + "@127.0.0.1:" + std::to_string(server.Port()) + path;
    }

    int Fetch(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunFetchCommand(args, out, err);
    }

    FtpTestServer server;
    TempFolder folder;
    TempFolder secrets;
    std::string passwordFile, openPasswordFile, notAFolder;
    std::ostringstream out, err;
};

TEST_F(FetchCommandTest, FetchesFilesFromSeveralFolders) {
    ASSERT_EQ(Fetch({Url("/logs/access.log"), Url("/logs/error%20log.txt"), Url("/logs/sub/old.log"),
                     Url("/%2Freadme.txt"), "--to", folder.Path(), "--password-file", passwordFile}),
              0)
        << err.str();
    EXPECT_EQ(ReadFile(folder / "access.log"), ServerAccessLog());
    EXPECT_EQ(ReadFile(folder / "error log.txt").size(), 47u);
    EXPECT_EQ(ReadFile(folder / "old.log"), ServerAccessLog(3));
    EXPECT_EQ(ReadFile(folder / "readme.txt"), "Test server for log downloads.\n");
    EXPECT_EQ(out.str(), folder / "access.log\n" + folder / "error log.txt\n" + folder / "old.log\n" +
                             folder / "readme.txt\n");
    EXPECT_NE(err.str().find("Downloading file 2 of 2: error log.txt ..."), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Transfer completed successfully."), std::string::npos);
    EXPECT_EQ(err.str().find(kFtpPassword), std::string::npos); // never echoed
}

TEST_F(FetchCommandTest, TakesThePasswordFromTheEnvironmentAndRenames) {
    setenv("TREVIX_FTP_PASSWORD", kFtpPassword, 1);
    ASSERT_EQ(Fetch({Url("/logs/access.log.gz"), "--to", folder.Path(), "--rename", "--template", "%s-%f", "--site",
                     "Shop"}),
              0)
        << err.str();
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"Shop-access.log.gz"});
}

TEST_F(FetchCommandTest, FailuresExitWithStatusTwo) {
    const struct {
        std::vector<std::string> Args;
        const char* Message;
        std::vector<std::string> FilesLeft;
    } cases[] = {
        {{Url("/readme.txt"), "--to", folder.Path()}, "530 Authentication failed.", {}}, // no password
        {{Url("/readme.txt"), "--to", folder.Path(), "--password", "x"}, "Passwords are not taken", {}},
        {{"ftp://u:pw@127.0.0.1/readme.txt", "--to", folder.Path()}, "Passwords are not taken", {}},
        {{Url("/readme.txt"), "--password-file", passwordFile}, "Usage:", {}},
        {{Url("/readme.txt"), "--to", folder.Path(), "--password-file", passwordFile + ".missing"},
         "Cannot read the password file", {}},
        {{Url("/no/such/dir/readme.txt"), "--to", folder.Path(), "--password-file", passwordFile},
         "Cannot open the remote folder /no/such/dir/", {}},
        {{Url("/readme.txt"), Url("/missing.log"), Url("/logs/access.log"), "--to", folder.Path(), "--password-file",
          passwordFile},
         "Not found: /missing.log", {"readme.txt"}},
        {{Url("/logs/locked.log"), "--to", folder.Path(), "--password-file", passwordFile}, "550 ", {"readme.txt"}},
        {{Url("/logs/..%2F..%2Fescape.log"), "--to", folder.Path(), "--password-file", passwordFile},
         "Not downloaded: \"../../escape.log\" is not a plain file name.", {"readme.txt"}},
        {{Url("/readme.txt"), "--to", folder.Path(), "--password-file", openPasswordFile},
         "is readable by others (mode 0644); make it private with: chmod 600", {"readme.txt"}},
        {{Url("/readme.txt"), "--to", folder.Path() + "/a/b", "--password-file", passwordFile},
         "/a/b: cannot be created: Error 2: No such file or directory", {"readme.txt"}},
        {{Url("/readme.txt"), "--to", notAFolder, "--password-file", passwordFile}, "plain.txt: is not a folder",
         {"readme.txt"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fetch(c.Args), 2) << c.Message;
        EXPECT_NE(err.str().find(c.Message), std::string::npos) << "expected '" << c.Message << "' in:\n" << err.str();
        EXPECT_EQ(FolderNames(folder.Path()), c.FilesLeft) << c.Message;
    }
}

// An existing file of a target's name stops the command before it connects, unless the user
// said to replace it or to keep both; what is not a plain file is never written through.
TEST_F(FetchCommandTest, ExistingFilesAreNeverReplacedUnasked) {
    const std::string access = ServerAccessLog();
    const std::string old = ServerAccessLog(3);
    enum class Put { None, File, Link, DanglingLink, Fifo, Folder };
    const struct {
        const char* Name;
        Put What;
        const char* At;          // the file put in the folder beforehand
        std::vector<std::string> Flags;
        int Status;
        const char* Message;     // in stderr
        std::vector<std::string> Files;
        bool OldKept;            // the file put there still holds "yesterday"
    } cases[] = {
        {"exists", Put::File, "access.log", {}, 1, "/access.log already exists; nothing was downloaded",
         {"access.log"}, true},
        {"--overwrite", Put::File, "access.log", {"--overwrite"}, 0, "Transfer completed successfully.",
         {"access.log", "old.log"}, false},
        {"--rename numbers", Put::File, "Shop-access.log", {"--rename", "--template", "%s-%f", "--site", "Shop"}, 0,
         "Transfer completed successfully.", {"Shop-access (2).log", "Shop-access.log", "Shop-old.log"}, true},
        {"link", Put::Link, "access.log", {"--overwrite"}, 1, "/access.log is a symbolic link, which is never",
         {"access.log"}, true},
        {"dangling link", Put::DanglingLink, "access.log", {}, 1, "/access.log is a symbolic link", {"access.log"},
         false},
        {"link under the template", Put::Link, "Shop-old.log", {"--rename", "--template", "%s-%f", "--site", "Shop"},
         1, "/Shop-old.log is a symbolic link", {"Shop-old.log"}, true},
        {"pipe", Put::Fifo, "old.log", {"--overwrite"}, 1, "/old.log is a named pipe", {"old.log"}, false},
        {"folder", Put::Folder, "old.log", {"--overwrite"}, 1, "/old.log is a folder", {"old.log"}, false},
        {"nothing there", Put::None, "", {}, 0, "Transfer completed successfully.", {"access.log", "old.log"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder target, elsewhere;
        const std::string victim = elsewhere / "victim.txt";
        WriteFile(victim, "yesterday");
        const std::string at = target / c.At;
        switch (c.What) {
        case Put::None: break;
        case Put::File: WriteFile(at, "yesterday"); break;
        case Put::Link: std::filesystem::create_symlink(victim, at); break;
        case Put::DanglingLink: std::filesystem::create_symlink(elsewhere / "missing", at); break;
        case Put::Fifo: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
        case Put::Folder: std::filesystem::create_directory(at); break;
        }
        std::vector<std::string> args = {Url("/logs/access.log"), Url("/logs/sub/old.log"), "--to", target.Path(),
                                         "--password-file", passwordFile};
        args.insert(args.end(), c.Flags.begin(), c.Flags.end());
        EXPECT_EQ(Fetch(args), c.Status) << err.str();
        EXPECT_NE(err.str().find(c.Message), std::string::npos) << err.str();
        EXPECT_EQ(FolderNames(target.Path()), c.Files);
        if (c.Status != 0) {
            EXPECT_EQ(err.str().find("Connecting"), std::string::npos) << "checked before connecting";
        }
        if (c.What == Put::File) {
            EXPECT_EQ(ReadFile(at) == "yesterday", c.OldKept);
        }
        EXPECT_EQ(ReadFile(victim), "yesterday"); // a link is never written through
        if (c.Status == 0) {
            const std::string got = c.Flags.empty() || c.Flags[0] != "--rename" ? "access.log" : "Shop-access (2).log";
            EXPECT_EQ(ReadFile(target / got), access);
            EXPECT_EQ(ReadFile(target / (c.Flags.empty() || c.Flags[0] != "--rename" ? "old.log" : "Shop-old.log")), old);
        }
    }
    // One name from two addresses would replace the first download with the second.
    TempFolder target;
    EXPECT_EQ(Fetch({Url("/logs/sub/old.log"), Url("/logs/sub/../sub/old.log"), "--to", target.Path(), "--overwrite",
                     "--password-file", passwordFile}),
              1);
    EXPECT_NE(err.str().find("Two addresses would both be saved as " + target / "old.log"), std::string::npos)
        << err.str();
    EXPECT_TRUE(FolderNames(target.Path()).empty());
}

// Ctrl+C during a transfer: the partial file is removed and the status is 130, as for a run.
TEST_F(FetchCommandTest, CtrlCStopsTheTransferWithStatus130) {
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        // Once the transfer has begun (its temporary file exists), as a person would press Ctrl+C.
        for (int i = 0; i < 4000 && !done; ++i) {
            for (const std::string& name : FolderNames(folder.Path())) {
                if (name.rfind(".trevix-download-", 0) == 0) {
                    kill(getpid(), SIGINT);
                    return;
                }
            }
            usleep(5000);
        }
    });
    const int status = Fetch({Url("/big/big.bin"), "--to", folder.Path(), "--password-file", passwordFile});
    done = true;
    interrupter.join();
    EXPECT_EQ(status, 130) << err.str();
    EXPECT_NE(err.str().find("Cancelled; the file being downloaded was not kept."), std::string::npos) << err.str();
    EXPECT_TRUE(FolderNames(folder.Path()).empty());
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace trevix

namespace trevix {
namespace {

using namespace trevix::test;

TEST(FetchUrlTest, EncryptedSchemesAndTheirPaths) {
    const struct {
        const char* Url;
        const char* Scheme;
        const char* Host;
        const char* Directory;
        const char* File;
    } cases[] = {
        {"ftps://bob@example.com/logs/a.log", "ftps", "example.com", "logs", "a.log"},
        {"FTPS://bob@example.com/%2Fvar/a.log", "ftps", "example.com", "/var", "a.log"},
        {"sftp://bob@example.com/var/log/a.log", "sftp", "example.com", "/var/log", "a.log"},
        {"sftp://bob@example.com/a.log", "sftp", "example.com", "/", "a.log"},
        {"sftp://bob@example.com/~/logs/a.log", "sftp", "example.com", "logs", "a.log"},
        {"sftp://bob@example.com/~/a.log", "sftp", "example.com", "", "a.log"},
        {"ftp://bob@example.com/a.log", "ftp", "example.com", "", "a.log"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto url = ParseFetchUrl(c.Url, error);
        ASSERT_TRUE(url.has_value()) << c.Url << ": " << error;
        EXPECT_EQ(url->Scheme, c.Scheme) << c.Url;
        EXPECT_EQ(url->Host, c.Host) << c.Url;
        EXPECT_EQ(url->Directory, c.Directory) << c.Url;
        EXPECT_EQ(url->File, c.File) << c.Url;
    }
}

TEST(FetchEncryptedTest, FetchesOverFtpsAndSftpWithTheTrustGiven) {
    TempFolder tree, keys, folder;
    BuildSmallTree(tree.Path());
    SftpTestServer sftp(tree.Path());
    ASSERT_TRUE(sftp.Running()) << sftp.Error();
    FtpsTestServer ftps(tree.Path());
    WriteFile(keys / "known_hosts", sftp.KnownHostsLine());
    WriteFile(keys / "none", "");
    WriteFile(keys / "password", std::string(kFtpPassword) + "\n");
    std::filesystem::permissions(keys / "password", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    unsetenv("TREVIX_FTP_PASSWORD");
    const std::string sftpBase = "sftp://" + std::string(kFtpUser) + "@127.0.0.1:" + std::to_string(sftp.Port());
    const std::string ftpsBase = "ftps://" + std::string(kFtpsUser) + "@127.0.0.1:" + std::to_string(ftps.Port());
    const struct {
        bool Ftps;
        std::vector<std::string> Args;
        int Status;
        std::string Message; // in stderr
        std::vector<std::string> Files;
    } cases[] = {
        {false, {sftpBase + "/logs/access.log", sftpBase + "/readme.txt", "--known-hosts", keys / "known_hosts"}, 0,
         "Transfer completed successfully.", {"access.log", "readme.txt"}},
        {false, {sftpBase + "/readme.txt", "--known-hosts", keys / "none"}, 2,
         "host key is not known: ED25519 key " + sftp.Fingerprint(), {}},
        {true, {ftpsBase + "/logs/sub/old.log", "--ca-file", ftps.CAFile()}, 0, "Transfer completed successfully.",
         {"old.log"}},
        {true, {ftpsBase + "/logs/sub/old.log"}, 2, "The server's certificate is not trusted", {}},
    };
    for (const auto& c : cases) {
        if (c.Ftps && !ftps.SkipReason().empty()) continue; // not root: vsftpd cannot run
        TempFolder target;
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--to", target.Path(), "--password-file", keys / "password"});
        std::ostringstream out, err;
        EXPECT_EQ(RunFetchCommand(args, out, err), c.Status) << c.Args[0] << "\n" << err.str();
        EXPECT_NE(err.str().find(c.Message), std::string::npos) << c.Message << " not in:\n" << err.str();
        EXPECT_EQ(FolderNames(target.Path()), c.Files) << c.Args[0];
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunFetchCommand({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("--known-hosts F"), std::string::npos);
    EXPECT_NE(out.str().find("--ca-file F"), std::string::npos);
}

} // namespace
} // namespace trevix
