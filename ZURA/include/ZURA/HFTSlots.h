// The slots of the four function tables, one line each: X(slot, entry, kind).
// The index of a slot is part of the interface between modules and never
// changes meaning. `kind` is ENTRY for a slot the module serves, NOOP for
// an unnamed slot that does nothing and answers 0, REFUSE for an unnamed
// slot that takes a record, an int and a third argument and supports
// nothing (HFTSlotRefusesRecord), and LATER
// for one whose entry has not been written yet: the module fills a LATER
// slot with a stub that answers PD_NOT_SUPPORTED. ADDREF, RELEASE, EQUAL
// and COMPARE name the handle type a slot serves (X(251, PDEFont, RELEASE)):
// every handle's slot runs the one HFTHandleAddRef, HFTHandleRelease,
// HFTHandleEqual or HFTHandleCompare, and its clients reach it by the name
// ZURA::Slot::PDEFontRelease. Serving a slot takes one
// change here (LATER becomes ENTRY) beside the entry's Proc type (in the
// family's header) and its definition in the module; the table is built
// from this list alone.
#pragma once

#include <ZURA/HFTTypes.h>

#ifdef __cplusplus
#include <array>
#include <cstdint>
#include <string_view>
#endif

// DocgraphHFT: 318 slots.
#define ZURA_DOCGRAPH_HFT_SLOTS(X)                                                                                     \
    X(0, PDInit, ENTRY)                                                                                                \
    X(1, PDDone, ENTRY)                                                                                                \
    X(2, PDEnumSystemFonts, ENTRY)                                                                                     \
    X(3, PDDocEnumFonts, ENTRY)                                                                                        \
    X(4, PDDocCreate, ENTRY)                                                                                           \
    X(5, PDDocOpen, ENTRY)                                                                                             \
    X(6, PDDocIsModified, ENTRY)                                                                                       \
    X(7, PDDocSetModified, ENTRY)                                                                                      \
    X(8, PDDocSave, ENTRY)                                                                                             \
    X(9, PDDocClose, ENTRY)                                                                                            \
    X(10, PDDocPurgeCaches, ENTRY)                                                                                     \
    X(11, PDDocGetFilePath, ENTRY)                                                                                     \
    X(12, PDDocAuthenticateOwner, ENTRY)                                                                               \
    X(13, PDDocSetEncryption, ENTRY)                                                                                   \
    X(14, PDDocGetEncryption, ENTRY)                                                                                   \
    X(15, PDDocSetUserPassword, ENTRY)                                                                                 \
    X(16, PDDocGetUserPassword, ENTRY)                                                                                 \
    X(17, PDDocSetOwnerPassword, ENTRY)                                                                                \
    X(18, PDDocGetOwnerPassword, ENTRY)                                                                                \
    X(19, PDDocSetPermissions, ENTRY)                                                                                  \
    X(20, PDDocGetPermissions, ENTRY)                                                                                  \
    X(21, PDDocGetPage, ENTRY)                                                                                         \
    X(22, PDDocGetPageCount, ENTRY)                                                                                    \
    X(23, PDDocRegisterPageLoadedCallback, ENTRY)                                                                      \
    X(24, PDDocUnregisterPageLoadedCallback, ENTRY)                                                                    \
    X(25, PDDocRegisterAnnotChangedCallback, ENTRY)                                                                    \
    X(26, PDDocUnregisterAnnotChangedCallback, ENTRY)                                                                  \
    X(27, PDDocNotifyAnnotChanged, ENTRY)                                                                              \
    X(28, PDDocRegisterPageContentChangedCallback, ENTRY)                                                              \
    X(29, PDDocUnregisterPageContentChangedCallback, ENTRY)                                                            \
    X(30, PDDocNotifyPageContentChanged, ENTRY)                                                                        \
    X(31, PDDocRegisterPagesChangedCallback, ENTRY)                                                                    \
    X(32, PDDocUnregisterPagesChangedCallback, ENTRY)                                                                  \
    X(33, PDDocNotifyPagesChanged, ENTRY)                                                                              \
    X(34, PDDocRegisterAttachmentChangedCallback, ENTRY)                                                               \
    X(35, PDDocUnregisterAttachmentChangedCallback, ENTRY)                                                             \
    X(36, PDDocNotifyAttachmentChanged, ENTRY)                                                                         \
    X(37, PDDocRegisterOCConfigChangedCallback, ENTRY)                                                                 \
    X(38, PDDocUnregisterOCConfigChangedCallback, ENTRY)                                                               \
    X(39, PDDocNotifyOCConfigChanged, ENTRY)                                                                           \
    X(40, PDDocNotifyBookmarksChanged, ENTRY)                                                                          \
    X(41, PDDocCreatePage, ENTRY)                                                                                      \
    X(42, PDDocCreatePages, ENTRY)                                                                                     \
    X(43, PDDocDeletePages, ENTRY)                                                                                     \
    X(44, PDDocInsertPages, ENTRY)                                                                                     \
    X(45, PDDocReplacePage, ENTRY)                                                                                     \
    X(46, PDDocMovePages, ENTRY)                                                                                       \
    X(47, PDDocFindPageByLabel, ENTRY)                                                                                 \
    X(48, PDDocGetPageLabel, ENTRY)                                                                                    \
    X(49, PDDocCheckPermission, ENTRY)                                                                                 \
    X(50, PDDocNotSupported, ENTRY)                                                                                    \
    X(51, PDDocGetVersion, ENTRY)                                                                                      \
    X(52, PDDocGetFileSize, ENTRY)                                                                                     \
    X(53, PDDocGetInfo, ENTRY)                                                                                         \
    X(54, PDDocSetInfo, ENTRY)                                                                                         \
    X(55, PDDocSetPageLayout, ENTRY)                                                                                   \
    X(56, PDDocGetPageLayout, ENTRY)                                                                                   \
    X(57, HFTCheckedNotSupported2, ENTRY)                                                                              \
    X(58, PDDocGetOpenAction, ENTRY)                                                                                   \
    X(59, HFTCheckedNotSupported2, ENTRY)                                                                              \
    X(60, PDDocGetOpenDest, ENTRY)                                                                                     \
    X(61, PDDocGetFileChangeFlag, ENTRY)                                                                               \
    X(62, PDPage, ADDREF)                                                                                              \
    X(63, PDPage, RELEASE)                                                                                             \
    X(64, PDPageGetDoc, ENTRY)                                                                                         \
    X(65, PDPageGetIndex, ENTRY)                                                                                       \
    X(66, PDPageIsModified, ENTRY)                                                                                     \
    X(67, PDPageSetModified, ENTRY)                                                                                    \
    X(68, PDPageSetMediaBox, ENTRY)                                                                                    \
    X(69, PDPageGetMediaBox, ENTRY)                                                                                    \
    X(70, PDPageSetCropBox, ENTRY)                                                                                     \
    X(71, PDPageGetCropBox, ENTRY)                                                                                     \
    X(72, PDPageSetTrimBox, ENTRY)                                                                                     \
    X(73, PDPageGetTrimBox, ENTRY)                                                                                     \
    X(74, PDPageSetArtBox, ENTRY)                                                                                      \
    X(75, PDPageGetArtBox, ENTRY)                                                                                      \
    X(76, PDPageSetBleedBox, ENTRY)                                                                                    \
    X(77, PDPageGetBleedBox, ENTRY)                                                                                    \
    X(78, PDPageSetRotate, ENTRY)                                                                                      \
    X(79, PDPageGetRotate, ENTRY)                                                                                      \
    X(80, PDPageSetUserUnit, ENTRY)                                                                                    \
    X(81, PDPageGetUserUnit, ENTRY)                                                                                    \
    X(82, PDPageGetAnnotCount, ENTRY)                                                                                  \
    X(83, PDPageGetAnnot, ENTRY)                                                                                       \
    X(84, PDPageInsertAnnot, ENTRY)                                                                                    \
    X(85, PDPageRemoveAnnot, ENTRY)                                                                                    \
    X(86, PDPageRemoveAnnotAt, ENTRY)                                                                                  \
    X(87, PDPageFindAnnot, ENTRY)                                                                                      \
    X(88, PDDocCreateAnnot, ENTRY)                                                                                     \
    X(89, PDAnnot, ADDREF)                                                                                             \
    X(90, PDAnnot, RELEASE)                                                                                            \
    X(91, PDAnnot, EQUAL)                                                                                              \
    X(92, PDAnnotGetSubtype, ENTRY)                                                                                    \
    X(93, PDAnnotSetFlags, ENTRY)                                                                                      \
    X(94, PDAnnotGetFlags, ENTRY)                                                                                      \
    X(95, PDAnnotSetRect, ENTRY)                                                                                       \
    X(96, PDAnnotGetRect, ENTRY)                                                                                       \
    X(97, PDAnnotSetColor, ENTRY)                                                                                      \
    X(98, PDAnnotGetColor, ENTRY)                                                                                      \
    X(99, PDAnnotSetContents, ENTRY)                                                                                   \
    X(100, PDAnnotGetContents, ENTRY)                                                                                  \
    X(101, PDAnnotSetModDate, ENTRY)                                                                                   \
    X(102, PDAnnotGetModDate, ENTRY)                                                                                   \
    X(103, PDAnnotSetBorder, ENTRY)                                                                                    \
    X(104, PDAnnotGetBorder, ENTRY)                                                                                    \
    X(105, PDAnnotSetOCMD, ENTRY)                                                                                      \
    X(106, PDAnnotGetOCMD, ENTRY)                                                                                      \
    X(107, PDAnnotIsVisibleForOC, ENTRY)                                                                               \
    X(108, PDAnnotSetAppearanceState, ENTRY)                                                                           \
    X(109, PDAnnotGetAppearanceState, ENTRY)                                                                           \
    X(110, PDAnnotSetAppearanceMode, ENTRY)                                                                            \
    X(111, PDAnnotGetAppearanceMode, ENTRY)                                                                            \
    X(112, PDAnnotHasAppearance, ENTRY)                                                                                \
    X(113, PDAnnotGetName, ENTRY)                                                                                      \
    X(114, PDAnnotSetName, ENTRY)                                                                                      \
    X(115, PDAnnotIsShown, ENTRY)                                                                                      \
    X(116, PDAnnotSetShown, ENTRY)                                                                                     \
    X(117, PDLinkAnnotSetAction, ENTRY)                                                                                \
    X(118, PDLinkAnnotGetAction, ENTRY)                                                                                \
    X(119, PDLinkAnnotRemoveAction, ENTRY)                                                                             \
    X(120, PDLinkAnnotSetQuadPoints, ENTRY)                                                                            \
    X(121, PDLinkAnnotGetQuadPointCount, ENTRY)                                                                        \
    X(122, PDLinkAnnotGetQuadPoints, ENTRY)                                                                            \
    X(123, PDLinkAnnotSetBorderStyle, ENTRY)                                                                           \
    X(124, PDLinkAnnotGetBorderStyle, ENTRY)                                                                           \
    X(125, PDLinkAnnotSetDest, ENTRY)                                                                                  \
    X(126, PDLinkAnnotGetDest, ENTRY)                                                                                  \
    X(127, PDAnnotIsMarkup, ENTRY)                                                                                     \
    X(128, PDMarkupAnnotSetTitle, ENTRY)                                                                               \
    X(129, PDMarkupAnnotGetTitle, ENTRY)                                                                               \
    X(130, PDMarkupAnnotGetPopup, ENTRY)                                                                               \
    X(131, PDMarkupAnnotSetOpacity, ENTRY)                                                                             \
    X(132, PDMarkupAnnotGetOpacity, ENTRY)                                                                             \
    X(133, PDMarkupAnnotSetRichContents, ENTRY)                                                                        \
    X(134, PDMarkupAnnotGetRichContents, ENTRY)                                                                        \
    X(135, PDMarkupAnnotSetCreationDate, ENTRY)                                                                        \
    X(136, PDMarkupAnnotGetCreationDate, ENTRY)                                                                        \
    X(137, PDMarkupAnnotSetSubject, ENTRY)                                                                             \
    X(138, PDMarkupAnnotGetSubject, ENTRY)                                                                             \
    X(139, PDMarkupAnnotGetInReplyTo, ENTRY)                                                                           \
    X(140, PDMarkupAnnotSetInReplyTo, ENTRY)                                                                           \
    X(141, PDMarkupAnnotSetReplyType, ENTRY)                                                                           \
    X(142, PDMarkupAnnotGetReplyType, ENTRY)                                                                           \
    X(143, PDTextAnnotSetOpen, ENTRY)                                                                                  \
    X(144, PDTextAnnotIsOpen, ENTRY)                                                                                   \
    X(145, PDTextMarkupAnnotSetQuadPoints, ENTRY)                                                                      \
    X(146, PDTextMarkupAnnotGetQuadPointCount, ENTRY)                                                                  \
    X(147, PDTextMarkupAnnotGetQuadPoints, ENTRY)                                                                      \
    X(148, PDLineAnnotGetBorderStyle, ENTRY)                                                                           \
    X(149, PDLineAnnotSetBorderStyle, ENTRY)                                                                           \
    X(150, PDLineAnnotGetInteriorColor, ENTRY)                                                                         \
    X(151, PDLineAnnotSetInteriorColor, ENTRY)                                                                         \
    X(152, PDLineAnnotGetLeaderLine, ENTRY)                                                                            \
    X(153, PDLineAnnotSetLeaderLine, ENTRY)                                                                            \
    X(154, PDLineAnnotGetLineEndings, ENTRY)                                                                           \
    X(155, PDLineAnnotSetLineEndings, ENTRY)                                                                           \
    X(156, PDLineAnnotGetEndPoints, ENTRY)                                                                             \
    X(157, PDLineAnnotSetEndPoints, ENTRY)                                                                             \
    X(158, PDSquareAnnotGetBorderStyle, ENTRY)                                                                         \
    X(159, PDSquareAnnotSetBorderStyle, ENTRY)                                                                         \
    X(160, PDSquareAnnotGetInteriorColor, ENTRY)                                                                       \
    X(161, PDSquareAnnotSetInteriorColor, ENTRY)                                                                       \
    X(162, PDSquareAnnotIsCloudy, ENTRY)                                                                               \
    X(163, PDSquareAnnotSetBorderEffect, ENTRY)                                                                        \
    X(164, PDSquareAnnotGetRectDifferences, ENTRY)                                                                     \
    X(165, PDSquareAnnotSetRectDifferences, ENTRY)                                                                     \
    X(166, PDPolygonAnnotGetBorderStyle, ENTRY)                                                                        \
    X(167, PDPolygonAnnotSetBorderStyle, ENTRY)                                                                        \
    X(168, PDPolygonAnnotGetInteriorColor, ENTRY)                                                                      \
    X(169, PDPolygonAnnotSetInteriorColor, ENTRY)                                                                      \
    X(170, PDPolygonAnnotIsCloudy, ENTRY)                                                                              \
    X(171, PDPolygonAnnotSetBorderEffect, ENTRY)                                                                       \
    X(172, PDPolygonAnnotGetVertices, ENTRY)                                                                           \
    X(173, PDPolygonAnnotSetVertices, ENTRY)                                                                           \
    X(174, PDDocCreateStampAppearance, ENTRY)                                                                          \
    X(175, PDInkAnnotGetBorderStyle, ENTRY)                                                                            \
    X(176, PDInkAnnotSetBorderStyle, ENTRY)                                                                            \
    X(177, PDInkAnnotGetPathCount, ENTRY)                                                                              \
    X(178, PDInkAnnotSetPathCount, ENTRY)                                                                              \
    X(179, PDInkAnnotGetPath, ENTRY)                                                                                   \
    X(180, PDInkAnnotSetPath, ENTRY)                                                                                   \
    X(181, PDRedactAnnotSetQuadPoints, ENTRY)                                                                          \
    X(182, PDRedactAnnotGetQuadPointCount, ENTRY)                                                                      \
    X(183, PDRedactAnnotGetQuadPoints, ENTRY)                                                                          \
    X(184, PDRedactAnnotGetInteriorColor, ENTRY)                                                                       \
    X(185, PDRedactAnnotSetInteriorColor, ENTRY)                                                                       \
    X(186, PDPopupAnnotIsOpen, ENTRY)                                                                                  \
    X(187, PDPopupAnnotSetOpen, ENTRY)                                                                                 \
    X(188, PDBookmark, ADDREF)                                                                                         \
    X(189, PDBookmark, RELEASE)                                                                                        \
    X(190, PDDocGetBookmarkRoot, ENTRY)                                                                                \
    X(191, PDBookmarkGetParent, ENTRY)                                                                                 \
    X(192, PDBookmarkGetPrev, ENTRY)                                                                                   \
    X(193, PDBookmarkGetNext, ENTRY)                                                                                   \
    X(194, PDBookmarkGetFirstChild, ENTRY)                                                                             \
    X(195, PDBookmarkGetLastChild, ENTRY)                                                                              \
    X(196, PDBookmarkGetChildCount, ENTRY)                                                                             \
    X(197, PDBookmarkExpand, ENTRY)                                                                                    \
    X(198, PDBookmarkCollapse, ENTRY)                                                                                  \
    X(199, PDBookmarkHasChildren, ENTRY)                                                                               \
    X(200, PDBookmarkSetTitle, ENTRY)                                                                                  \
    X(201, PDBookmarkGetTitle, ENTRY)                                                                                  \
    X(202, PDBookmarkSetColor, ENTRY)                                                                                  \
    X(203, PDBookmarkGetColor, ENTRY)                                                                                  \
    X(204, PDBookmarkSetFlags, ENTRY)                                                                                  \
    X(205, PDBookmarkGetFlags, ENTRY)                                                                                  \
    X(206, PDBookmarkRemove, ENTRY)                                                                                    \
    X(207, PDBookmarkMoveAfter, ENTRY)                                                                                 \
    X(208, PDBookmarkMoveUnder, ENTRY)                                                                                 \
    X(209, PDBookmarkAddNewSibling, ENTRY)                                                                             \
    X(210, PDBookmarkAddNewChild, ENTRY)                                                                               \
    X(211, PDBookmarkSetAction, ENTRY)                                                                                 \
    X(212, PDBookmarkGetAction, ENTRY)                                                                                 \
    X(213, PDBookmarkSetDest, ENTRY)                                                                                   \
    X(214, PDBookmarkGetDest, ENTRY)                                                                                   \
    X(215, PDBookmarkEqual, ENTRY)                                                                                     \
    X(216, PDDocCreateAction, ENTRY)                                                                                   \
    X(217, HFTCheckedNotSupported3, ENTRY)                                                                             \
    X(218, HFTCheckedNotSupported3, ENTRY)                                                                             \
    X(219, PDAction, ADDREF)                                                                                           \
    X(220, PDAction, RELEASE)                                                                                          \
    X(221, PDActionDuplicate, ENTRY)                                                                                   \
    X(222, PDActionCopyValues, ENTRY)                                                                                  \
    X(223, PDActionAppendChild, ENTRY)                                                                                 \
    X(224, PDActionRemoveNode, ENTRY)                                                                                  \
    X(225, PDActionGetType, ENTRY)                                                                                     \
    X(226, PDActionGetFirstChild, ENTRY)                                                                               \
    X(227, PDActionGetLastChild, ENTRY)                                                                                \
    X(228, PDActionGetNext, ENTRY)                                                                                     \
    X(229, PDActionGetPrev, ENTRY)                                                                                     \
    X(230, PDActionGetParent, ENTRY)                                                                                   \
    X(231, PDActionIsRoot, ENTRY)                                                                                      \
    X(232, PDActionGetDest, ENTRY)                                                                                     \
    X(233, PDActionSetDest, ENTRY)                                                                                     \
    X(234, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(235, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(236, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(237, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(238, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(239, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(240, HFTReturnNotSupported4, ENTRY)                                                                              \
    X(241, HFTReturnNotSupported3, ENTRY)                                                                              \
    X(242, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(243, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(244, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(245, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(246, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(247, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(248, PDActionGetFileSpec, ENTRY)                                                                                 \
    X(249, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(250, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(251, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(252, PDActionGetURI, ENTRY)                                                                                      \
    X(253, HFTReturnNotSupported3, ENTRY)                                                                              \
    X(254, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(255, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(256, HFTReturnNotSupported4, ENTRY)                                                                              \
    X(257, HFTReturnNotSupported3, ENTRY)                                                                              \
    X(258, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(259, HFTReturnNotSupported2, ENTRY)                                                                              \
    X(260, PDActionGetNamedAction, ENTRY)                                                                              \
    X(261, PDActionSetNamedAction, ENTRY)                                                                              \
    X(262, PDActionGetJavaScript, ENTRY)                                                                               \
    X(263, PDActionSetJavaScript, ENTRY)                                                                               \
    X(264, PDDocCreateDest, ENTRY)                                                                                     \
    X(265, PDDest, ADDREF)                                                                                             \
    X(266, PDDest, RELEASE)                                                                                            \
    X(267, PDDestGetFitType, ENTRY)                                                                                    \
    X(268, PDDestGetPageIndex, ENTRY)                                                                                  \
    X(269, PDDestGetParams, ENTRY)                                                                                     \
    X(270, PDDocAddAttachment, ENTRY)                                                                                  \
    X(271, PDDocExtractAttachment, ENTRY)                                                                              \
    X(272, PDDocUpdateAttachment, ENTRY)                                                                               \
    X(273, PDDocGetAttachment, ENTRY)                                                                                  \
    X(274, PDDocGetAttachmentSize, ENTRY)                                                                              \
    X(275, PDDocGetAttachmentCreationDate, ENTRY)                                                                      \
    X(276, PDDocGetAttachmentModDate, ENTRY)                                                                           \
    X(277, PDDocEnumAttachments, ENTRY)                                                                                \
    X(278, PDDocSetAttachment, ENTRY)                                                                                  \
    X(279, PDDocRemoveAttachment, ENTRY)                                                                               \
    X(280, PDFileSpecCreate, ENTRY)                                                                                    \
    X(281, PDFileSpec, ADDREF)                                                                                         \
    X(282, PDFileSpec, RELEASE)                                                                                        \
    X(283, PDFileSpecSetKind, ENTRY)                                                                                   \
    X(284, PDFileSpecGetKind, ENTRY)                                                                                   \
    X(285, PDFileSpecSetFileName, ENTRY)                                                                               \
    X(286, PDFileSpecGetFileName, ENTRY)                                                                               \
    X(287, PDFileSpecSetDescription, ENTRY)                                                                            \
    X(288, PDFileSpecGetDescription, ENTRY)                                                                            \
    X(289, PDOCG, ADDREF)                                                                                              \
    X(290, PDOCG, RELEASE)                                                                                             \
    X(291, PDOCGSetName, ENTRY)                                                                                        \
    X(292, PDOCGGetName, ENTRY)                                                                                        \
    X(293, PDOCG, EQUAL)                                                                                               \
    X(294, PDDocGetOCConfig, ENTRY)                                                                                    \
    X(295, PDOCConfig, ADDREF)                                                                                         \
    X(296, PDOCConfig, RELEASE)                                                                                        \
    X(297, PDOCConfigGetOrder, ENTRY)                                                                                  \
    X(298, PDOCConfigSetOCGState, ENTRY)                                                                               \
    X(299, PDOCConfigGetOCGState, ENTRY)                                                                               \
    X(300, PDOCOrderNode, ADDREF)                                                                                      \
    X(301, PDOCOrderNode, RELEASE)                                                                                     \
    X(302, PDOCOrderNodeGetType, ENTRY)                                                                                \
    X(303, PDOCOrderNodeCreate, ENTRY)                                                                                 \
    X(304, PDOCOrderNodeGetChildCount, ENTRY)                                                                          \
    X(305, PDOCOrderNodeGetChild, ENTRY)                                                                               \
    X(306, PDOCOrderNodeInsertChild, ENTRY)                                                                            \
    X(307, PDOCOrderNodeAppendChild, ENTRY)                                                                            \
    X(308, PDOCOrderNodeCreateLabel, ENTRY)                                                                            \
    X(309, PDOCOrderNodeSetLabel, ENTRY)                                                                               \
    X(310, PDOCOrderNodeGetLabel, ENTRY)                                                                               \
    X(311, PDOCOrderNodeCreateForOCG, ENTRY)                                                                           \
    X(312, PDOCOrderNodeSetOCG, ENTRY)                                                                                 \
    X(313, PDOCOrderNodeGetOCG, ENTRY)                                                                                 \
    X(314, PDOCMD, ADDREF)                                                                                             \
    X(315, PDOCMD, RELEASE)                                                                                            \
    X(316, PDOCMDIsVisible, ENTRY)                                                                                     \
    X(317, PDPageGetAnnotArrayIndex, ENTRY)

// PDEReadHFT: 271 slots.
#define ZURA_PDE_READ_HFT_SLOTS(X)                                                                                     \
    X(0, PDPageGetReadOnlyContent, ENTRY)                                                                              \
    X(1, PDPageRequestLoad, ENTRY)                                                                                     \
    X(2, PDPageIsLoaded, ENTRY)                                                                                        \
    X(3, PDEContent, ADDREF)                                                                                           \
    X(4, PDEContent, RELEASE)                                                                                          \
    X(5, PDEContentGetNumElems, ENTRY)                                                                                 \
    X(6, PDEContentGetElem, ENTRY)                                                                                     \
    X(7, PDEElement, ADDREF)                                                                                           \
    X(8, PDEElement, RELEASE)                                                                                          \
    X(9, PDEElement, EQUAL)                                                                                            \
    X(10, PDEElementGetType, ENTRY)                                                                                    \
    X(11, PDEElementGetBBox, ENTRY)                                                                                    \
    X(12, PDEElementGetQuad, ENTRY)                                                                                    \
    X(13, PDEElementGetClip, ENTRY)                                                                                    \
    X(14, PDEElementGetGState, ENTRY)                                                                                  \
    X(15, PDEElementGetMatrix, ENTRY)                                                                                  \
    X(16, PDEElementHitTest, ENTRY)                                                                                    \
    X(17, PDEElementIsVisible, ENTRY)                                                                                  \
    X(18, PDEMarkedContentGetTag, ENTRY)                                                                               \
    X(19, PDEMarkedContentGetPropertyValue, ENTRY)                                                                     \
    X(20, PDEMarkedContentGetContent, ENTRY)                                                                           \
    X(21, PDEMarkedContentGetOCMD, ENTRY)                                                                              \
    X(22, PDEMarkedContentGetNameProperty, ENTRY)                                                                      \
    X(23, PDEFunction, ADDREF)                                                                                         \
    X(24, PDEFunction, RELEASE)                                                                                        \
    X(25, PDEFunctionGetNumInputs, ENTRY)                                                                              \
    X(26, PDEFunctionGetNumOutputs, ENTRY)                                                                             \
    X(27, PDEFunctionEval, ENTRY)                                                                                      \
    X(28, PDESoftMask, ADDREF)                                                                                         \
    X(29, PDESoftMask, RELEASE)                                                                                        \
    X(30, PDESoftMaskGetType, ENTRY)                                                                                   \
    X(31, PDESoftMaskGetGroup, ENTRY)                                                                                  \
    X(32, PDESoftMaskGetBackdropColor, ENTRY)                                                                          \
    X(33, PDESoftMaskGetTransferFunction, ENTRY)                                                                       \
    X(34, PDEGState, ADDREF)                                                                                           \
    X(35, PDEGState, RELEASE)                                                                                          \
    X(36, PDEGStateClone, ENTRY)                                                                                       \
    X(37, PDEGStateGetFillColor, ENTRY)                                                                                \
    X(38, PDEGStateGetStrokeColor, ENTRY)                                                                              \
    X(39, PDEGStateGetLineWidth, ENTRY)                                                                                \
    X(40, PDEGStateGetLineCap, ENTRY)                                                                                  \
    X(41, PDEGStateGetLineJoin, ENTRY)                                                                                 \
    X(42, PDEGStateGetMiterLimit, ENTRY)                                                                               \
    X(43, PDEGStateGetDashArray, ENTRY)                                                                                \
    X(44, PDEGStateGetRenderingIntent, ENTRY)                                                                          \
    X(45, PDEGStateGetStrokeAdjust, ENTRY)                                                                             \
    X(46, PDEGStateGetBlendMode, ENTRY)                                                                                \
    X(47, PDEGStateGetSoftMask, ENTRY)                                                                                 \
    X(48, PDEGStateGetSoftMaskMatrix, ENTRY)                                                                           \
    X(49, PDEGStateGetFillAlpha, ENTRY)                                                                                \
    X(50, PDEGStateGetStrokeAlpha, ENTRY)                                                                              \
    X(51, PDEGStateGetAlphaIsShape, ENTRY)                                                                             \
    X(52, PDEGStateGetFillOverprint, ENTRY)                                                                            \
    X(53, PDEGStateGetStrokeOverprint, ENTRY)                                                                          \
    X(54, PDEGStateGetOverprintMode, ENTRY)                                                                            \
    X(55, PDEGStateGetFlatness, ENTRY)                                                                                 \
    X(56, PDEGStateGetSmoothness, ENTRY)                                                                               \
    X(57, PDEClip, ADDREF)                                                                                             \
    X(58, PDEClip, RELEASE)                                                                                            \
    X(59, PDEClipGetNumElems, ENTRY)                                                                                   \
    X(60, PDEClipGetElem, ENTRY)                                                                                       \
    X(61, PDEClipGetBBox, ENTRY)                                                                                       \
    X(62, PDEPathGetPaintOp, ENTRY)                                                                                    \
    X(63, PDEPathEnum, ENTRY)                                                                                          \
    X(64, PDETextState, ADDREF)                                                                                        \
    X(65, PDETextState, RELEASE)                                                                                       \
    X(66, PDETextStateGetCharSpacing, ENTRY)                                                                           \
    X(67, PDETextStateGetWordSpacing, ENTRY)                                                                           \
    X(68, PDETextStateGetHorizontalScale, ENTRY)                                                                       \
    X(69, PDETextStateGetLeading, ENTRY)                                                                               \
    X(70, PDETextStateGetFont, ENTRY)                                                                                  \
    X(71, PDETextStateGetFontSize, ENTRY)                                                                              \
    X(72, PDETextStateGetRenderMode, ENTRY)                                                                            \
    X(73, PDETextStateGetRise, ENTRY)                                                                                  \
    X(74, PDETextGetNumItems, ENTRY)                                                                                   \
    X(75, PDETextGetItem, ENTRY)                                                                                       \
    X(76, PDETextGetItemsFlag, ENTRY)                                                                                  \
    X(77, PDETextGetItemAtPoint, ENTRY)                                                                                \
    X(78, PDETextItem, ADDREF)                                                                                         \
    X(79, PDETextItem, RELEASE)                                                                                        \
    X(80, PDETextItemGetText, ENTRY)                                                                                   \
    X(81, PDETextItemGetCharCode, ENTRY)                                                                               \
    X(82, PDETextItemGetGState, ENTRY)                                                                                 \
    X(83, PDETextItemGetTextState, ENTRY)                                                                              \
    X(84, PDETextItemGetMatrix, ENTRY)                                                                                 \
    X(85, PDETextItemGetNumChars, ENTRY)                                                                               \
    X(86, PDETextItemGetCharOutline, ENTRY)                                                                            \
    X(87, PDETextItemGetCharProc, ENTRY)                                                                               \
    X(88, PDETextItemGetCharAdvance, ENTRY)                                                                            \
    X(89, PDETextItemGetCharVerticalMetrics, ENTRY)                                                                    \
    X(90, PDETextItemGetCharQuad, ENTRY)                                                                               \
    X(91, PDETextItemGetUnicodes, ENTRY)                                                                               \
    X(92, PDETextItemGetCharUnicode, ENTRY)                                                                            \
    X(93, PDETextItemGetBBox, ENTRY)                                                                                   \
    X(94, PDPageGetNumTextBlocks, ENTRY)                                                                               \
    X(95, PDPageGetTextBlock, ENTRY)                                                                                   \
    X(96, PDPageFindTextBlock, ENTRY)                                                                                  \
    X(97, PDEFormGetNumTextBlocks, ENTRY)                                                                              \
    X(98, PDEFormGetTextBlock, ENTRY)                                                                                  \
    X(99, PDEFormFindTextBlock, ENTRY)                                                                                 \
    X(100, PDETextBlock, ADDREF)                                                                                       \
    X(101, PDETextBlock, RELEASE)                                                                                      \
    X(102, PDETextBlock, EQUAL)                                                                                        \
    X(103, PDETextBlockGetPosition, ENTRY)                                                                             \
    X(104, PDETextBlockGetSize, ENTRY)                                                                                 \
    X(105, PDETextBlockGetRotation, ENTRY)                                                                             \
    X(106, PDETextBlockIsFlipped, ENTRY)                                                                               \
    X(107, PDETextBlockGetBBox, ENTRY)                                                                                 \
    X(108, PDPageGetCharIteratorAtBeginTextBlock, ENTRY)                                                               \
    X(109, PDPageGetCharIteratorAtEndTextBlock, ENTRY)                                                                 \
    X(110, PDETextBlockGetTextElement, ENTRY)                                                                          \
    X(111, PDPageGetCharIteratorAtBeginDoc, ENTRY)                                                                     \
    X(112, PDPageGetCharIteratorAtEndDoc, ENTRY)                                                                       \
    X(113, PDPageGetCharIteratorAtBeginPage, ENTRY)                                                                    \
    X(114, PDPageGetCharIteratorAtEndPage, ENTRY)                                                                      \
    X(115, PDPageGetCharIteratorNearPoint, ENTRY)                                                                      \
    X(116, PDPageGetCharIteratorAtTextItem, ENTRY)                                                                     \
    X(117, PDPageGetCharIteratorNearPointInTextItem, ENTRY)                                                            \
    X(118, PDECharIteratorGetBlockStart, ENTRY)                                                                        \
    X(119, PDECharIteratorGetBlockEnd, ENTRY)                                                                          \
    X(120, PDECharIteratorGetLineStart, ENTRY)                                                                         \
    X(121, PDECharIteratorGetLineEnd, ENTRY)                                                                           \
    X(122, PDECharIteratorGetWordStart, ENTRY)                                                                         \
    X(123, PDECharIteratorGetNextWord, ENTRY)                                                                          \
    X(124, PDECharIteratorGetPrevLine, ENTRY)                                                                          \
    X(125, PDECharIteratorGetNextLine, ENTRY)                                                                          \
    X(126, PDECharIteratorClone, ENTRY)                                                                                \
    X(127, PDECharIterator, ADDREF)                                                                                    \
    X(128, PDECharIterator, RELEASE)                                                                                   \
    X(129, PDECharIteratorIncrement, ENTRY)                                                                            \
    X(130, PDECharIteratorAdvance, ENTRY)                                                                              \
    X(131, PDECharIteratorDecrement, ENTRY)                                                                            \
    X(132, PDECharIteratorRetreat, ENTRY)                                                                              \
    X(133, PDECharIteratorLess, ENTRY)                                                                                 \
    X(134, PDECharIteratorEqual, ENTRY)                                                                                \
    X(135, PDECharIteratorDereference, ENTRY)                                                                          \
    X(136, PDECharIteratorGetPageIndex, ENTRY)                                                                         \
    X(137, PDECharIteratorGetCharQuad, ENTRY)                                                                          \
    X(138, PDECharIteratorGetTextBlock, ENTRY)                                                                         \
    X(139, PDECharIteratorGetFontInfo, ENTRY)                                                                          \
    X(140, PDECharIteratorGoToPageWithText, ENTRY)                                                                     \
    X(141, PDEInlineImage, COMPARE)                                                                                    \
    X(142, PDEInlineImageGetAttrs, ENTRY)                                                                              \
    X(143, PDEInlineImageGetColorSpace, ENTRY)                                                                         \
    X(144, PDEInlineImageGetInterpolate, ENTRY)                                                                        \
    X(145, PDEInlineImageGetIntent, ENTRY)                                                                             \
    X(146, PDEInlineImageGetDecode, ENTRY)                                                                             \
    X(147, PDEInlineImageGetSampleBuffer, ENTRY)                                                                       \
    X(148, PDEInlineImageWriteSamples, ENTRY)                                                                          \
    X(149, PDEImageGetXObject, ENTRY)                                                                                  \
    X(150, PDEShadingElementGetShading, ENTRY)                                                                         \
    X(151, PDEColorSpace, ADDREF)                                                                                      \
    X(152, PDEColorSpace, RELEASE)                                                                                     \
    X(153, PDEColorSpaceGetFamily, ENTRY)                                                                              \
    X(154, PDEColorSpaceGetNumComponents, ENTRY)                                                                       \
    X(155, PDEColorSpaceGetComponentRange, ENTRY)                                                                      \
    X(156, PDEColorSpaceComponentsToBytes, ENTRY)                                                                      \
    X(157, PDEColorSpaceBytesToComponents, ENTRY)                                                                      \
    X(158, PDEColorSpaceColorToPackedRGB, ENTRY)                                                                       \
    X(159, PDEColorSpaceSamplesToRGB, ENTRY)                                                                           \
    X(160, PDEColorSpaceGetDeviceGray, ENTRY)                                                                          \
    X(161, PDEColorSpaceGetDeviceRGB, ENTRY)                                                                           \
    X(162, PDEColorSpaceGetDeviceCMYK, ENTRY)                                                                          \
    X(163, PDEColor, ADDREF)                                                                                           \
    X(164, PDEColor, RELEASE)                                                                                          \
    X(165, PDEColorGetColorSpace, ENTRY)                                                                               \
    X(166, PDEColorGetNumComponents, ENTRY)                                                                            \
    X(167, PDEColorGetComponent, ENTRY)                                                                                \
    X(168, PDEColorGetComponents, ENTRY)                                                                               \
    X(169, PDEColorGetPattern, ENTRY)                                                                                  \
    X(170, PDEColorGetPackedRGB, ENTRY)                                                                                \
    X(171, PDEPattern, ADDREF)                                                                                         \
    X(172, PDEPattern, RELEASE)                                                                                        \
    X(173, PDEPatternGetType, ENTRY)                                                                                   \
    X(174, PDETilingPatternGetPaintType, ENTRY)                                                                        \
    X(175, PDETilingPatternGetTilingType, ENTRY)                                                                       \
    X(176, PDETilingPatternGetBBox, ENTRY)                                                                             \
    X(177, PDETilingPatternGetXStep, ENTRY)                                                                            \
    X(178, PDETilingPatternGetYStep, ENTRY)                                                                            \
    X(179, PDETilingPatternGetMatrix, ENTRY)                                                                           \
    X(180, PDETilingPatternGetContent, ENTRY)                                                                          \
    X(181, PDEShadingPatternGetShading, ENTRY)                                                                         \
    X(182, PDEShadingPatternGetMatrix, ENTRY)                                                                          \
    X(183, PDEShadingPatternGetGState, ENTRY)                                                                          \
    X(184, PDEShading, ADDREF)                                                                                         \
    X(185, PDEShading, RELEASE)                                                                                        \
    X(186, PDEShadingGetType, ENTRY)                                                                                   \
    X(187, PDEShadingGetColorSpace, ENTRY)                                                                             \
    X(188, PDEShadingGetBackground, ENTRY)                                                                             \
    X(189, PDEShadingGetBBox, ENTRY)                                                                                   \
    X(190, PDEShadingGetAntiAlias, ENTRY)                                                                              \
    X(191, PDEFunctionShadingGetDomainX, ENTRY)                                                                        \
    X(192, PDEFunctionShadingGetDomainY, ENTRY)                                                                        \
    X(193, PDEFunctionShadingGetMatrix, ENTRY)                                                                         \
    X(194, PDEFunctionShadingGetFunction, ENTRY)                                                                       \
    X(195, PDEAxialShadingGetStartPoint, ENTRY)                                                                        \
    X(196, PDEAxialShadingGetEndPoint, ENTRY)                                                                          \
    X(197, PDEAxialShadingGetFunction, ENTRY)                                                                          \
    X(198, PDEAxialShadingGetDomain, ENTRY)                                                                            \
    X(199, PDEAxialShadingGetExtendStart, ENTRY)                                                                       \
    X(200, PDEAxialShadingGetExtendEnd, ENTRY)                                                                         \
    X(201, PDERadialShadingGetStartCenter, ENTRY)                                                                      \
    X(202, PDERadialShadingGetStartRadius, ENTRY)                                                                      \
    X(203, PDERadialShadingGetEndCenter, ENTRY)                                                                        \
    X(204, PDERadialShadingGetEndRadius, ENTRY)                                                                        \
    X(205, PDERadialShadingGetFunction, ENTRY)                                                                         \
    X(206, PDERadialShadingGetDomain, ENTRY)                                                                           \
    X(207, PDERadialShadingGetExtendStart, ENTRY)                                                                      \
    X(208, PDERadialShadingGetExtendEnd, ENTRY)                                                                        \
    X(209, PDEFreeFormShadingGetFunction, ENTRY)                                                                       \
    X(210, PDEFreeFormShadingGetVertexCount, ENTRY)                                                                    \
    X(211, PDEFreeFormShadingGetVertex, ENTRY)                                                                         \
    X(212, PDEFreeFormShadingGetVertexColor, ENTRY)                                                                    \
    X(213, PDELatticeShadingGetFunction, ENTRY)                                                                        \
    X(214, PDELatticeShadingGetVertexCount, ENTRY)                                                                     \
    X(215, PDELatticeShadingGetVerticesPerRow, ENTRY)                                                                  \
    X(216, PDELatticeShadingGetVertex, ENTRY)                                                                          \
    X(217, PDELatticeShadingGetVertexColor, ENTRY)                                                                     \
    X(218, PDEPatchShadingGetFunction, ENTRY)                                                                          \
    X(219, PDEPatchShadingGetPatchCount, ENTRY)                                                                        \
    X(220, PDEPatchShadingGetPatchPoints, ENTRY)                                                                       \
    X(221, PDEPatchShadingGetPatchColors, ENTRY)                                                                       \
    X(222, PDEXObject, ADDREF)                                                                                         \
    X(223, PDEXObject, RELEASE)                                                                                        \
    X(224, PDEXObject, COMPARE)                                                                                        \
    X(225, PDEXObjectGetSubtype, ENTRY)                                                                                \
    X(226, PDEFormGetBBox, ENTRY)                                                                                      \
    X(227, PDEFormGetMatrix, ENTRY)                                                                                    \
    X(228, PDEFormGetContent, ENTRY)                                                                                   \
    X(229, PDEFormGetGroup, ENTRY)                                                                                     \
    X(230, PDEFormGetOCMD, ENTRY)                                                                                      \
    X(231, PDEXGroup, ADDREF)                                                                                          \
    X(232, PDEXGroup, RELEASE)                                                                                         \
    X(233, PDEXGroupGetColorSpace, ENTRY)                                                                              \
    X(234, PDEXGroupGetFlags, ENTRY)                                                                                   \
    X(235, PDEImageGetAttrs, ENTRY)                                                                                    \
    X(236, PDEImageGetColorSpace, ENTRY)                                                                               \
    X(237, PDEImageGetInterpolate, ENTRY)                                                                              \
    X(238, PDEImageGetIntent, ENTRY)                                                                                   \
    X(239, PDEImageGetDecode, ENTRY)                                                                                   \
    X(240, PDEImageGetMask, ENTRY)                                                                                     \
    X(241, PDEImageGetColorKeyMask, ENTRY)                                                                             \
    X(242, PDEImageGetSMask, ENTRY)                                                                                    \
    X(243, PDEImageGetMatte, ENTRY)                                                                                    \
    X(244, PDEImageGetSampleBuffer, ENTRY)                                                                             \
    X(245, PDEImageGetSamples, ENTRY)                                                                                  \
    X(246, PDEImageWriteSamples, ENTRY)                                                                                \
    X(247, PDEImageGetOCMD, ENTRY)                                                                                     \
    X(248, PDAnnotSetAppearanceXObject, ENTRY)                                                                         \
    X(249, PDAnnotGetAppearanceXObject, ENTRY)                                                                         \
    X(250, PDEFont, ADDREF)                                                                                            \
    X(251, PDEFont, RELEASE)                                                                                           \
    X(252, PDEFontGetKind, ENTRY)                                                                                      \
    X(253, HFTCheckedNotSupported2, ENTRY)                                                                             \
    X(254, PDEFontGetDescriptor, ENTRY)                                                                                \
    X(255, PDEFontGetMatrix, ENTRY)                                                                                    \
    X(256, PDEFontGetBBox, ENTRY)                                                                                      \
    X(257, PDEFontIsEmbedded, ENTRY)                                                                                   \
    X(258, PDEFontIsVertical, ENTRY)                                                                                   \
    X(259, HFTReturnNotSupported4, ENTRY)                                                                              \
    X(260, HFTReturnNotSupported5, ENTRY)                                                                              \
    X(261, PDEFontGetWidth, ENTRY)                                                                                     \
    X(262, PDEFontGetVerticalMetrics, ENTRY)                                                                           \
    X(263, PDEFontGetStyle, ENTRY)                                                                                     \
    X(264, PDEFontGetFamilyName, ENTRY)                                                                                \
    X(265, PDEFontGetUnicode, ENTRY)                                                                                   \
    X(266, PDEFontGetCodeForUnicode, ENTRY)                                                                            \
    X(267, PDEImageGetReduced, ENTRY)                                                                                  \
    X(268, PDPageEnumReadOnlyContent, ENTRY)                                                                           \
    X(269, PDECharIteratorGetText, ENTRY)                                                                              \
    X(270, PDETextBlockEnumWords, ENTRY)

// PDEWriteHFT: 176 slots.
#define ZURA_PDE_WRITE_HFT_SLOTS(X)                                                                                    \
    X(0, PDPageGetContent, ENTRY)                                                                                      \
    X(1, PDEContentAddElem, ENTRY)                                                                                     \
    X(2, PDEContentRemoveElem, ENTRY)                                                                                  \
    X(3, PDEElementSetClip, ENTRY)                                                                                     \
    X(4, PDEElementSetGState, ENTRY)                                                                                   \
    X(5, PDEElementSetMatrix, ENTRY)                                                                                   \
    X(6, PDEMarkedContentCreate, ENTRY)                                                                                \
    X(7, PDEMarkedContentSetTag, ENTRY)                                                                                \
    X(8, PDEMarkedContentSetPropertyValue, ENTRY)                                                                      \
    X(9, PDEPropertiesCreate, ENTRY)                                                                                   \
    X(10, PDEPropertiesDestroy, ENTRY)                                                                                 \
    X(11, PDEPropertiesSetName, ENTRY)                                                                                 \
    X(12, (unnamed), NOOP)                                                                                             \
    X(13, PDESoftMaskSetType, ENTRY)                                                                                   \
    X(14, PDESoftMaskSetGroup, ENTRY)                                                                                  \
    X(15, PDESoftMaskSetBackdropColor, ENTRY)                                                                          \
    X(16, PDESoftMaskSetTransferFunction, ENTRY)                                                                       \
    X(17, PDEGStateCreate, ENTRY)                                                                                      \
    X(18, PDEGStateSetFillColor, ENTRY)                                                                                \
    X(19, PDEGStateSetStrokeColor, ENTRY)                                                                              \
    X(20, PDEGStateSetLineWidth, ENTRY)                                                                                \
    X(21, PDEGStateSetLineCap, ENTRY)                                                                                  \
    X(22, PDEGStateSetLineJoin, ENTRY)                                                                                 \
    X(23, PDEGStateSetMiterLimit, ENTRY)                                                                               \
    X(24, PDEGStateSetDashArray, ENTRY)                                                                                \
    X(25, PDEGStateSetRenderingIntent, ENTRY)                                                                          \
    X(26, PDEGStateSetStrokeAdjust, ENTRY)                                                                             \
    X(27, PDEGStateSetBlendMode, ENTRY)                                                                                \
    X(28, PDEGStateSetSoftMask, ENTRY)                                                                                 \
    X(29, PDEGStateSetSoftMaskMatrix, ENTRY)                                                                           \
    X(30, PDEGStateSetFillAlpha, ENTRY)                                                                                \
    X(31, PDEGStateSetStrokeAlpha, ENTRY)                                                                              \
    X(32, PDEGStateSetAlphaIsShape, ENTRY)                                                                             \
    X(33, PDEGStateSetFillOverprint, ENTRY)                                                                            \
    X(34, PDEGStateSetStrokeOverprint, ENTRY)                                                                          \
    X(35, PDEGStateSetOverprintMode, ENTRY)                                                                            \
    X(36, PDEGStateSetFlatness, ENTRY)                                                                                 \
    X(37, PDEGStateSetSmoothness, ENTRY)                                                                               \
    X(38, PDEClipCreate, ENTRY)                                                                                        \
    X(39, PDEClipClone, ENTRY)                                                                                         \
    X(40, PDEClipAddElem, ENTRY)                                                                                       \
    X(41, PDEClipRemoveElem, ENTRY)                                                                                    \
    X(42, PDEPathCreate, ENTRY)                                                                                        \
    X(43, PDEPathAddSegment, ENTRY)                                                                                    \
    X(44, (unnamed), LATER)                                                                                            \
    X(45, PDEPathSetPaintOp, ENTRY)                                                                                    \
    X(46, PDETextStateCreate, ENTRY)                                                                                   \
    X(47, PDETextStateClone, ENTRY)                                                                                    \
    X(48, PDETextStateSetCharSpacing, ENTRY)                                                                           \
    X(49, PDETextStateSetWordSpacing, ENTRY)                                                                           \
    X(50, PDETextStateSetHorizontalScale, ENTRY)                                                                       \
    X(51, PDETextStateSetLeading, ENTRY)                                                                               \
    X(52, PDETextStateSetFont, ENTRY)                                                                                  \
    X(53, PDETextStateSetFontSize, ENTRY)                                                                              \
    X(54, PDETextStateSetRenderMode, ENTRY)                                                                            \
    X(55, PDETextStateSetRise, ENTRY)                                                                                  \
    X(56, PDETextCreate, ENTRY)                                                                                        \
    X(57, PDETextInsertItem, ENTRY)                                                                                    \
    X(58, PDETextRemoveItem, ENTRY)                                                                                    \
    X(59, PDETextSetItemsFlag, ENTRY)                                                                                  \
    X(60, PDETextSplitItem, ENTRY)                                                                                     \
    X(61, PDETextItemCreate, ENTRY)                                                                                    \
    X(62, PDETextItemSetText, ENTRY)                                                                                   \
    X(63, PDETextItemInsertText, ENTRY)                                                                                \
    X(64, PDETextItemInsertChars, ENTRY)                                                                               \
    X(65, PDETextItemRemoveChars, ENTRY)                                                                               \
    X(66, PDETextItemSetGState, ENTRY)                                                                                 \
    X(67, PDETextItemSetTextState, ENTRY)                                                                              \
    X(68, PDETextItemSetMatrix, ENTRY)                                                                                 \
    X(69, PDPageCreateTextBlock, ENTRY)                                                                                \
    X(70, PDPageInsertTextBlock, ENTRY)                                                                                \
    X(71, PDPageRemoveTextBlock, ENTRY)                                                                                \
    X(72, PDEFormCreateTextBlock, ENTRY)                                                                               \
    X(73, PDEFormInsertTextBlock, ENTRY)                                                                               \
    X(74, PDEFormRemoveTextBlock, ENTRY)                                                                               \
    X(75, PDETextBlockSetPosition, ENTRY)                                                                              \
    X(76, PDETextBlockSetSize, ENTRY)                                                                                  \
    X(77, PDETextBlockScale, ENTRY)                                                                                    \
    X(78, PDETextBlockSetRotation, ENTRY)                                                                              \
    X(79, PDETextBlockSetFlipped, ENTRY)                                                                               \
    X(80, PDETextBlockLayout, ENTRY)                                                                                   \
    X(81, PDETextCreateFromString, ENTRY)                                                                              \
    X(82, PDETextDeleteAt, ENTRY)                                                                                      \
    X(83, PDETextDeleteRange, ENTRY)                                                                                   \
    X(84, PDETextInsertCharAtIterator, ENTRY)                                                                          \
    X(85, PDETextInsertAtIterator, ENTRY)                                                                              \
    X(86, PDETextReplaceRange, ENTRY)                                                                                  \
    X(87, PDETextRangeSetFontFamily, ENTRY)                                                                            \
    X(88, PDETextRangeSetFontStyle, ENTRY)                                                                             \
    X(89, PDETextRangeSetFontSize, ENTRY)                                                                              \
    X(90, PDETextRangeSetColor, ENTRY)                                                                                 \
    X(91, PDETextBlockCreateAtPoint, ENTRY)                                                                            \
    X(92, PDETextBlocksRemove, ENTRY)                                                                                  \
    X(93, PDETextBlocksMerge, ENTRY)                                                                                   \
    X(94, PDETextBlocksUpdate, ENTRY)                                                                                  \
    X(95, PDETextActionRelease, ENTRY)                                                                                 \
    X(96, PDETextActionRedo, ENTRY)                                                                                    \
    X(97, PDETextActionUndo, ENTRY)                                                                                    \
    X(98, (unnamed), REFUSE)                                                                                           \
    X(99, PDEInlineImageCreateCropped, ENTRY)                                                                          \
    X(100, PDEInlineImageSetInterpolate, ENTRY)                                                                        \
    X(101, PDEInlineImageSetIntent, ENTRY)                                                                             \
    X(102, PDEInlineImageSetDecode, ENTRY)                                                                             \
    X(103, PDEImageCreate, ENTRY)                                                                                      \
    X(104, PDEImageCreateCropped, ENTRY)                                                                               \
    X(105, PDEImageSetXObject, ENTRY)                                                                                  \
    X(106, PDEShadingElementCreate, ENTRY)                                                                             \
    X(107, PDEShadingElementSetShading, ENTRY)                                                                         \
    X(108, PDEColorSpaceCreateDevice, ENTRY)                                                                           \
    X(109, PDEColorCreate, ENTRY)                                                                                      \
    X(110, PDEColorCreateGray, ENTRY)                                                                                  \
    X(111, PDEColorCreateRGB, ENTRY)                                                                                   \
    X(112, PDEColorCreateFromPackedRGB, ENTRY)                                                                         \
    X(113, (unnamed), LATER)                                                                                           \
    X(114, HFTCheckedNotSupported2, ENTRY)                                                                             \
    X(115, PDETilingPatternSetPaintType, ENTRY)                                                                        \
    X(116, PDETilingPatternSetTilingType, ENTRY)                                                                       \
    X(117, PDETilingPatternSetBBox, ENTRY)                                                                             \
    X(118, PDETilingPatternSetXStep, ENTRY)                                                                            \
    X(119, PDETilingPatternSetYStep, ENTRY)                                                                            \
    X(120, PDETilingPatternSetMatrix, ENTRY)                                                                           \
    X(121, PDETilingPatternSetContent, ENTRY)                                                                          \
    X(122, PDEShadingPatternSetShading, ENTRY)                                                                         \
    X(123, PDEShadingPatternSetMatrix, ENTRY)                                                                          \
    X(124, PDEShadingPatternSetGState, ENTRY)                                                                          \
    X(125, PDEShadingSetColorSpace, ENTRY)                                                                             \
    X(126, PDEShadingSetBBox, ENTRY)                                                                                   \
    X(127, PDEShadingSetAntiAlias, ENTRY)                                                                              \
    X(128, HFTReturnNotSupported3, ENTRY)                                                                              \
    X(129, PDEFunctionShadingSetDomainX, ENTRY)                                                                        \
    X(130, PDEFunctionShadingSetDomainY, ENTRY)                                                                        \
    X(131, PDEFunctionShadingSetMatrix, ENTRY)                                                                         \
    X(132, PDEFunctionShadingSetFunction, ENTRY)                                                                       \
    X(133, HFTReturnNotSupported5, ENTRY)                                                                              \
    X(134, PDEAxialShadingSetStartPoint, ENTRY)                                                                        \
    X(135, PDEAxialShadingSetEndPoint, ENTRY)                                                                          \
    X(136, PDEAxialShadingSetFunction, ENTRY)                                                                          \
    X(137, PDEAxialShadingSetDomain, ENTRY)                                                                            \
    X(138, PDEAxialShadingSetExtendStart, ENTRY)                                                                       \
    X(139, PDEAxialShadingSetExtendEnd, ENTRY)                                                                         \
    X(140, (unnamed), LATER)                                                                                           \
    X(141, PDERadialShadingSetStartCenter, ENTRY)                                                                      \
    X(142, PDERadialShadingSetStartRadius, ENTRY)                                                                      \
    X(143, PDERadialShadingSetEndCenter, ENTRY)                                                                        \
    X(144, PDERadialShadingSetEndRadius, ENTRY)                                                                        \
    X(145, PDERadialShadingSetFunction, ENTRY)                                                                         \
    X(146, PDERadialShadingSetDomain, ENTRY)                                                                           \
    X(147, PDERadialShadingSetExtendStart, ENTRY)                                                                      \
    X(148, PDERadialShadingSetExtendEnd, ENTRY)                                                                        \
    X(149, PDEFreeFormShadingSetFunction, ENTRY)                                                                       \
    X(150, PDELatticeShadingSetFunction, ENTRY)                                                                        \
    X(151, PDEPatchShadingSetFunction, ENTRY)                                                                          \
    X(152, PDEFormCreateFromPage, ENTRY)                                                                               \
    X(153, PDEFormInsertAsPage, ENTRY)                                                                                 \
    X(154, PDEFormCreate, ENTRY)                                                                                       \
    X(155, PDEFormCopy, ENTRY)                                                                                         \
    X(156, PDEFormSetBBox, ENTRY)                                                                                      \
    X(157, PDEFormSetMatrix, ENTRY)                                                                                    \
    X(158, PDEFormSetXGroup, ENTRY)                                                                                    \
    X(159, PDEFormSetOCMD, ENTRY)                                                                                      \
    X(160, PDEFormSetCompoundType, ENTRY)                                                                              \
    X(161, PDEXGroupCreateFromColorSpace, ENTRY)                                                                       \
    X(162, PDEXGroupSetColorSpace, ENTRY)                                                                              \
    X(163, PDEXGroupSetFlags, ENTRY)                                                                                   \
    X(164, PDEImageCreateXObject, ENTRY)                                                                               \
    X(165, PDEImageCreateCroppedXObject, ENTRY)                                                                        \
    X(166, PDEImageSetInterpolate, ENTRY)                                                                              \
    X(167, PDEImageSetIntent, ENTRY)                                                                                   \
    X(168, PDEImageSetDecode, ENTRY)                                                                                   \
    X(169, PDEImageSetMask, ENTRY)                                                                                     \
    X(170, PDEImageSetColorKeyMask, ENTRY)                                                                             \
    X(171, PDEImageSetSMask, ENTRY)                                                                                    \
    X(172, PDEImageSetMatte, ENTRY)                                                                                    \
    X(173, PDEImageSetOCMD, ENTRY)                                                                                     \
    X(174, HFTReturnNotSupported3, ENTRY)                                                                              \
    X(175, PDEFontCreate, ENTRY)

// AcroFormHFT: 162 slots.
#define ZURA_ACRO_FORM_HFT_SLOTS(X)                                                                                    \
    X(0, AFPDDocGetNumFields, ENTRY)                                                                                   \
    X(1, AFPDDocGetField, ENTRY)                                                                                       \
    X(2, AFPDDocGetFieldByName, ENTRY)                                                                                 \
    X(3, AFPDDocRemoveField, ENTRY)                                                                                    \
    X(4, AFActionFieldsDataCreate, ENTRY)                                                                              \
    X(5, AFActionFieldsData, ADDREF)                                                                                   \
    X(6, AFActionFieldsData, RELEASE)                                                                                  \
    X(7, AFPDDocGetCalcOrderCount, ENTRY)                                                                              \
    X(8, AFPDDocGetCalcOrderField, ENTRY)                                                                              \
    X(9, AFPDDocAddToCalcOrder, ENTRY)                                                                                 \
    X(10, AFPDDocRemoveFromCalcOrder, ENTRY)                                                                           \
    X(11, AFPDDocExportFDF, ENTRY)                                                                                     \
    X(12, AFPDDocImportFDF, ENTRY)                                                                                     \
    X(13, AFPDDocResetFields, ENTRY)                                                                                   \
    X(14, AFWidgetSetField, ENTRY)                                                                                     \
    X(15, AFWidgetGetField, ENTRY)                                                                                     \
    X(16, AFWidgetSetHighlightMode, ENTRY)                                                                             \
    X(17, AFWidgetGetHighlightMode, ENTRY)                                                                             \
    X(18, AFWidgetSetBorderStyle, ENTRY)                                                                               \
    X(19, AFWidgetGetBorderStyle, ENTRY)                                                                               \
    X(20, AFWidgetSetRotation, ENTRY)                                                                                  \
    X(21, AFWidgetGetRotation, ENTRY)                                                                                  \
    X(22, AFWidgetSetBorderColor, ENTRY)                                                                               \
    X(23, AFWidgetGetBorderColor, ENTRY)                                                                               \
    X(24, AFWidgetSetBackgroundColor, ENTRY)                                                                           \
    X(25, AFWidgetGetBackgroundColor, ENTRY)                                                                           \
    X(26, AFWidgetHasBackgroundColor, ENTRY)                                                                           \
    X(27, AFWidgetSetTextAppearance, ENTRY)                                                                            \
    X(28, AFWidgetGetTextAppearance, ENTRY)                                                                            \
    X(29, AFWidgetSetEnterAction, ENTRY)                                                                               \
    X(30, AFWidgetGetEnterAction, ENTRY)                                                                               \
    X(31, AFWidgetSetExitAction, ENTRY)                                                                                \
    X(32, AFWidgetGetExitAction, ENTRY)                                                                                \
    X(33, AFWidgetSetDownAction, ENTRY)                                                                                \
    X(34, AFWidgetGetDownAction, ENTRY)                                                                                \
    X(35, AFWidgetSetUpAction, ENTRY)                                                                                  \
    X(36, AFWidgetGetUpAction, ENTRY)                                                                                  \
    X(37, AFWidgetSetFocusAction, ENTRY)                                                                               \
    X(38, AFWidgetGetFocusAction, ENTRY)                                                                               \
    X(39, AFWidgetSetBlurAction, ENTRY)                                                                                \
    X(40, AFWidgetGetBlurAction, ENTRY)                                                                                \
    X(41, AFCreateButtonWidget, ENTRY)                                                                                 \
    X(42, AFButtonWidgetSetCaption, ENTRY)                                                                             \
    X(43, AFButtonWidgetGetCaption, ENTRY)                                                                             \
    X(44, HFTReturnNotSupported3, ENTRY)                                                                               \
    X(45, HFTReturnNotSupported4, ENTRY)                                                                               \
    X(46, HFTReturnNotSupported3, ENTRY)                                                                               \
    X(47, HFTReturnNotSupported4, ENTRY)                                                                               \
    X(48, AFButtonWidgetSetNormalIcon, ENTRY)                                                                          \
    X(49, AFButtonWidgetGetNormalIcon, ENTRY)                                                                          \
    X(50, AFButtonWidgetSetRolloverIcon, ENTRY)                                                                        \
    X(51, AFButtonWidgetGetRolloverIcon, ENTRY)                                                                        \
    X(52, AFButtonWidgetSetDownIcon, ENTRY)                                                                            \
    X(53, AFButtonWidgetGetDownIcon, ENTRY)                                                                            \
    X(54, AFButtonWidgetSetIconFit, ENTRY)                                                                             \
    X(55, AFButtonWidgetGetIconFit, ENTRY)                                                                             \
    X(56, AFButtonWidgetSetCaptionPosition, ENTRY)                                                                     \
    X(57, AFButtonWidgetGetCaptionPosition, ENTRY)                                                                     \
    X(58, AFButtonWidgetToggle, ENTRY)                                                                                 \
    X(59, AFButtonWidgetSetOnStateName, ENTRY)                                                                         \
    X(60, AFButtonWidgetGetOnStateName, ENTRY)                                                                         \
    X(61, AFButtonWidgetSetAction, ENTRY)                                                                              \
    X(62, AFButtonWidgetGetAction, ENTRY)                                                                              \
    X(63, AFCreateTextWidget, ENTRY)                                                                                   \
    X(64, AFTextWidgetSetTopLine, ENTRY)                                                                               \
    X(65, AFTextWidgetGetTopLine, ENTRY)                                                                               \
    X(66, AFTextWidgetReplaceText, ENTRY)                                                                              \
    X(67, AFTextWidgetGetCharIndexAtPoint, ENTRY)                                                                      \
    X(68, AFTextWidgetSetText, ENTRY)                                                                                  \
    X(69, AFTextWidgetGetText, ENTRY)                                                                                  \
    X(70, AFTextWidgetGetCharQuad, ENTRY)                                                                              \
    X(71, AFTextWidgetGetVisibleLineCount, ENTRY)                                                                      \
    X(72, AFTextWidgetGetLineCount, ENTRY)                                                                             \
    X(73, AFTextWidgetGetLineHeight, ENTRY)                                                                            \
    X(74, AFTextWidgetGetLineStart, ENTRY)                                                                             \
    X(75, AFTextWidgetGetLineOfChar, ENTRY)                                                                            \
    X(76, AFTextWidgetSetMaxLen, ENTRY)                                                                                \
    X(77, AFTextWidgetGetMaxLen, ENTRY)                                                                                \
    X(78, AFCreateChoiceWidget, ENTRY)                                                                                 \
    X(79, AFChoiceWidgetSetTopItem, ENTRY)                                                                             \
    X(80, AFChoiceWidgetGetTopItem, ENTRY)                                                                             \
    X(81, AFChoiceWidgetReplaceText, ENTRY)                                                                            \
    X(82, AFChoiceWidgetGetCharIndexAtPoint, ENTRY)                                                                    \
    X(83, AFChoiceWidgetSetText, ENTRY)                                                                                \
    X(84, AFChoiceWidgetGetText, ENTRY)                                                                                \
    X(85, AFChoiceWidgetGetCharQuad, ENTRY)                                                                            \
    X(86, AFChoiceWidgetGetVisibleItemCount, ENTRY)                                                                    \
    X(87, AFChoiceWidgetGetItemCount, ENTRY)                                                                           \
    X(88, AFChoiceWidgetGetLineHeight, ENTRY)                                                                          \
    X(89, AFChoiceWidgetGetItemCount, ENTRY)                                                                           \
    X(90, AFChoiceWidgetGetItemAtPoint, ENTRY)                                                                         \
    X(91, AFChoiceWidgetSelectItem, ENTRY)                                                                             \
    X(92, AFChoiceWidgetGetSelectedItem, ENTRY)                                                                        \
    X(93, AFChoiceWidgetCreateDropDownList, ENTRY)                                                                     \
    X(94, AFCreateSignatureWidget, ENTRY)                                                                              \
    X(95, AFSignatureWidgetSetIcon, ENTRY)                                                                             \
    X(96, AFPDField, ADDREF)                                                                                           \
    X(97, AFPDField, RELEASE)                                                                                          \
    X(98, AFPDField, EQUAL)                                                                                            \
    X(99, AFPDFieldGetType, ENTRY)                                                                                     \
    X(100, HFTCheckedNotSupported2, ENTRY)                                                                             \
    X(101, AFPDFieldIsTerminal, ENTRY)                                                                                 \
    X(102, AFPDFieldGetNumKids, ENTRY)                                                                                 \
    X(103, AFPDFieldGetKid, ENTRY)                                                                                     \
    X(104, AFPDFieldFindKid, ENTRY)                                                                                    \
    X(105, AFPDFieldAddKid, ENTRY)                                                                                     \
    X(106, AFPDFieldRemoveKid, ENTRY)                                                                                  \
    X(107, AFPDFieldGetNumWidgets, ENTRY)                                                                              \
    X(108, AFPDFieldGetWidget, ENTRY)                                                                                  \
    X(109, AFPDFieldAddWidget, ENTRY)                                                                                  \
    X(110, AFPDFieldRemoveWidget, ENTRY)                                                                               \
    X(111, AFPDFieldSetName, ENTRY)                                                                                    \
    X(112, AFPDFieldGetName, ENTRY)                                                                                    \
    X(113, AFPDFieldSetAlternateName, ENTRY)                                                                           \
    X(114, AFPDFieldGetAlternateName, ENTRY)                                                                           \
    X(115, AFPDFieldSetMappingName, ENTRY)                                                                             \
    X(116, AFPDFieldGetMappingName, ENTRY)                                                                             \
    X(117, AFPDFieldGetFlags, ENTRY)                                                                                   \
    X(118, AFPDFieldSetFlags, ENTRY)                                                                                   \
    X(119, AFPDFieldGetValue, ENTRY)                                                                                   \
    X(120, AFPDFieldUpdateWidgets, ENTRY)                                                                              \
    X(121, AFPDFieldSetKeystrokeAction, ENTRY)                                                                         \
    X(122, AFPDFieldGetKeystrokeAction, ENTRY)                                                                         \
    X(123, AFPDFieldSetValidateAction, ENTRY)                                                                          \
    X(124, AFPDFieldGetValidateAction, ENTRY)                                                                          \
    X(125, AFPDFieldSetFormatAction, ENTRY)                                                                            \
    X(126, AFPDFieldGetFormatAction, ENTRY)                                                                            \
    X(127, AFPDFieldSetCalculateAction, ENTRY)                                                                         \
    X(128, AFPDFieldGetCalculateAction, ENTRY)                                                                         \
    X(129, AFPDFieldFetchValue, ENTRY)                                                                                 \
    X(130, AFPDFieldApplyValue, ENTRY)                                                                                 \
    X(131, AFPDDocCreateButtonField, ENTRY)                                                                            \
    X(132, AFButtonFieldGetDefaultState, ENTRY)                                                                        \
    X(133, AFButtonFieldSetDefaultState, ENTRY)                                                                        \
    X(134, AFPDDocCreateTextField, ENTRY)                                                                              \
    X(135, AFTextFieldSetQuadding, ENTRY)                                                                              \
    X(136, AFTextFieldGetQuadding, ENTRY)                                                                              \
    X(137, AFTextFieldGetDefaultValue, ENTRY)                                                                          \
    X(138, AFTextFieldSetDefaultValue, ENTRY)                                                                          \
    X(139, AFPDDocCreateChoiceField, ENTRY)                                                                            \
    X(140, AFChoiceFieldSetQuadding, ENTRY)                                                                            \
    X(141, AFChoiceFieldGetQuadding, ENTRY)                                                                            \
    X(142, AFChoiceFieldGetNumOptions, ENTRY)                                                                          \
    X(143, AFChoiceFieldFindOptionByText, ENTRY)                                                                       \
    X(144, AFChoiceFieldFindOptionByValue, ENTRY)                                                                      \
    X(145, AFChoiceFieldGetOptionText, ENTRY)                                                                          \
    X(146, AFChoiceFieldGetOptionValue, ENTRY)                                                                         \
    X(147, AFChoiceFieldInsertOption, ENTRY)                                                                           \
    X(148, AFChoiceFieldRemoveOption, ENTRY)                                                                           \
    X(149, AFChoiceFieldClearOptions, ENTRY)                                                                           \
    X(150, AFChoiceFieldGetDefaultValue, ENTRY)                                                                        \
    X(151, AFChoiceFieldSetDefaultValue, ENTRY)                                                                        \
    X(152, AFPDDocCreateSignatureField, ENTRY)                                                                         \
    X(153, AFPDDocIsSigned, ENTRY)                                                                                     \
    X(154, AFSignatureFieldIsBlank, ENTRY)                                                                             \
    X(155, AFSignatureFieldSign, ENTRY)                                                                                \
    X(156, AFSignatureFieldGetReason, ENTRY)                                                                           \
    X(157, AFSignatureFieldIsValid, ENTRY)                                                                             \
    X(158, AFSignatureFieldIsDocumentModified, ENTRY)                                                                  \
    X(159, AFSignatureFieldGetCertificate, ENTRY)                                                                      \
    X(160, AFSignatureFieldGetRevision, ENTRY)                                                                         \
    X(161, AFSignatureFieldSaveSignedVersion, ENTRY)
// Lookups over the lists for C++ clients.
#ifdef __cplusplus
namespace ZURA {

// The enumerator values double as indexes. TableInfo casts one to size_t and reads that element of
// kHFTTables, so Docgraph = 0 has to match the first row there and AcroForm = 3 the last.
// Renumbering a table, or putting a new one between two others, means moving the rows in the same
// change, because the lookup does not compare the id it was given with the id stored in the row.
// The HFT_ macros at the end of the header spell these enumerators as bare tokens, so a renamed
// enumerator has to be renamed there too.
enum class HFTTableId : int32_t { Docgraph = 0, PDERead = 1, PDEWrite = 2, AcroForm = 3 };

// One row per line of a list. ZURA_HFT_SLOT_INFO fills it with positional braces, so the order of
// the three members has to match the order in that macro. Being a plain aggregate of literal
// types, it can sit in constexpr arrays, which SlotsInOrder and SlotOf read while compiling. X(5,
// PDDocOpen, ENTRY) becomes {5, "PDDocOpen", true}, and X(44, (unnamed), LATER) becomes {44,
// "(unnamed)", false}. The kind itself is not stored; what is left of it is the name chosen for
// the entry and the served flag.
struct HFTSlotInfo {
    // Holds the number written in the list line, not one worked out from the line's position.
    // Keeping the written number is what gives SlotsInOrder something to compare the position
    // with; a computed one would agree with itself and prove nothing. Numbers start at 0, so the
    // last slot of the 318 in the Docgraph table is 317. The type is the signed int32_t that
    // SlotOf returns and EntryAt takes, so a slot passes between them without a conversion.
    int32_t slot;
    // The text SlotOf searches for. It is not a unique key: handle slots share the four HFTHandle
    // names, the placeholder "(unnamed)" stands at several slots of the PDEWrite table, and some
    // ordinary names repeat, such as AFChoiceWidgetGetItemCount at slots 87 and 89 of the AcroForm
    // table. Code that needs one particular slot among equals has to go by number or by a
    // ZURA::Slot name. The view refers to a string literal, which has static storage, so a copied
    // row owns nothing and has nothing to free.
    std::string_view entry;
    // False at just three places in the four lists: slots 44, 113 and 140 of the PDEWrite table. A
    // true value says that the slot has its final behaviour, not that the operation is available.
    // Slot 98 of the same table is a REFUSE slot, which supports nothing, and it still counts as
    // served. A caller that wants to know whether an operation works therefore has to look at the
    // result of the call and cannot rely on this flag alone.
    bool served; // ENTRY, NOOP and REFUSE: served by the module; LATER: a "not supported" stub
};

namespace slots_detail {
// A handle's slot is known by its entry's name; the first slot of that name
// in a table is its first handle type's.
#define ZURA_HFT_SLOT_NAME_ENTRY(entry) #entry
// The # operator keeps the parentheses of a placeholder, so (unnamed) is recorded as the text
// "(unnamed)". The placeholder holds no comma and passes through the macros as one argument. It
// cannot be fetched through HFT_PDE_WRITE, because pasting a closing parenthesis to Proc does not
// form a valid token. When such a slot gets its entry, the list line takes a real identifier and
// the kind ENTRY, the pasted macro name changes with it, and nothing has to be edited here.
#define ZURA_HFT_SLOT_NAME_LATER(entry) #entry
// Used by one line, slot 12 of the PDEWrite table, yet it has to exist. ZURA_HFT_SLOT_INFO builds
// the name of its helper by pasting the kind to a fixed prefix, so a kind without a helper leaves
// an undeclared name in the array and the build stops. A new kind thus needs a macro in this group
// and another in the ZURA_HFT_HANDLE_SLOT_ group further down. Since slot 12 is the first
// placeholder in its list, a direct SlotOf search for "(unnamed)" ends there and does not reach
// 44, 98, 113 or 140.
#define ZURA_HFT_SLOT_NAME_NOOP(entry) #entry
// Gives the same text as the NOOP and LATER helpers, so the name does not tell the placeholder
// kinds apart. In the PDEWrite table slot 98 (REFUSE) and slot 44 (LATER) both read "(unnamed)",
// and the served flag separates them: true for 98, false for 44. A REFUSE slot and a NOOP slot
// look alike in their rows except for the number. Code that has to treat those two differently
// needs the kind from the list itself, through a macro of its own passed as X.
#define ZURA_HFT_SLOT_NAME_REFUSE(entry) #entry
// The argument is dropped on purpose. X(62, PDPage, ADDREF) and X(89, PDAnnot, ADDREF) both record
// "HFTHandleAddRef", since one function serves both slots. The handle type is lost from the row
// and survives in the enumerators further down, as PDPageAddRef = 62 and PDAnnotAddRef = 89.
// Searching for the shared name finds slot 62 in the Docgraph table, 3 in PDERead and 5 in
// AcroForm. In PDEWrite, which has no ADDREF line, the same search does not compile.
#define ZURA_HFT_SLOT_NAME_ADDREF(entry) "HFTHandleAddRef"
// The literal has to stay equal to the function's real name, because HFT_ENTRY makes its search
// text by stringizing the name the caller writes. A different spelling here would turn such a
// lookup of HFTHandleRelease into a compile error. The shared name is found first at slot 63 in
// the Docgraph table, 4 in PDERead and 6 in AcroForm. PDETextActionRelease, slot 95 of PDEWrite,
// has the kind ENTRY despite its ending, so it keeps its own name and does not pass through this
// macro.
#define ZURA_HFT_SLOT_NAME_RELEASE(entry) "HFTHandleRelease"
// Five lines use this kind: PDAnnot (91) and PDOCG (293) in the Docgraph table, PDEElement (9) and
// PDETextBlock (102) in PDERead, and AFPDField (98) in AcroForm. PDBookmarkEqual, slot 215 of the
// Docgraph table, and PDECharIteratorEqual, slot 134 of PDERead, are ENTRY lines with functions of
// their own. A search for "HFTHandleEqual" does not stop at those two, and they have to be looked
// up by their full names.
#define ZURA_HFT_SLOT_NAME_EQUAL(entry) "HFTHandleEqual"
// Two lines use this kind, both in the PDERead table: PDEInlineImage at 141 and PDEXObject at 224.
// A search for "HFTHandleCompare" gives 141 in that table and fails to compile in the other three.
// EQUAL and COMPARE name two different functions, so changing the kind of a line from one to the
// other changes which function the slot is said to hold, as well as the suffix of its name in
// ZURA::Slot.
#define ZURA_HFT_SLOT_NAME_COMPARE(entry) "HFTHandleCompare"
// Pasting and stringizing take kind exactly as written, so a macro that happened to be called
// ENTRY could not change it; entry is an ordinary argument and would be expanded first. X(63,
// PDPage, RELEASE) becomes HFTSlotInfo{63, "HFTHandleRelease", true}. The string_view wrapper
// makes the test compare characters, where two bare literals would be compared by address. The
// test asks for not LATER, so a kind added later counts as served unless it is meant to be left
// out here. The comma at the end separates the rows.
#define ZURA_HFT_SLOT_INFO(slot, entry, kind)                                                                          \
    HFTSlotInfo{slot, ZURA_HFT_SLOT_NAME_##kind(entry), std::string_view(#kind) != "LATER"},
// The list macro takes the name ZURA_HFT_SLOT_INFO as its X and applies it to each line. Macros
// are resolved where they are used, so the name helpers have to be defined above this point, and
// the #undef has to stay below the fourth array. The bound is deduced from the list: 318 rows, 0
// to 317, of which 22 are handle slots. The inline keyword gives the program one array instead of
// one per source file, so the pointer kept in kHFTTables refers to the same rows everywhere. A
// trailing comma is legal in a braced list.
inline constexpr HFTSlotInfo kDocgraph[] = {ZURA_DOCGRAPH_HFT_SLOTS(ZURA_HFT_SLOT_INFO)};
// 271 rows, 0 to 270, and the richest in handle slots: 17 ADDREF, 17 RELEASE, 2 EQUAL and 2
// COMPARE lines, 38 in all. Those 38 rows share four names, so a row of this array does not say
// which type it serves. Row 251, for example, reads "HFTHandleRelease", just as row 4 does; that
// it belongs to PDEFont is known from the list line and from the enumerator PDEFontRelease.
inline constexpr HFTSlotInfo kPDERead[] = {ZURA_PDE_READ_HFT_SLOTS(ZURA_HFT_SLOT_INFO)};
// 176 rows, 0 to 175. This is the one array built with the NOOP, REFUSE and LATER helpers, so it
// alone holds rows named "(unnamed)" (12, 44, 98, 113 and 140) and rows whose served flag is false
// (44, 113 and 140). It has no handle lines, and the HFTHandle names do not occur in it. A handle
// created through this table therefore has its reference-counting slots in another one:
// PDEFontCreate stands here at 175, while the PDEFont slots 250 and 251 are in PDERead.
inline constexpr HFTSlotInfo kPDEWrite[] = {ZURA_PDE_WRITE_HFT_SLOTS(ZURA_HFT_SLOT_INFO)};
// 162 rows, 0 to 161, five of them handle slots: 5 and 6 for AFActionFieldsData, then 96, 97 and
// 98 for AFPDField. To append a slot, put a continuation backslash on the present last line of the
// list and write X(162, ...) below it; without the backslash the new line falls outside the macro.
// The helper that builds the rows is undefined directly after this array, so an array for a
// further table has to be declared before that point.
inline constexpr HFTSlotInfo kAcroForm[] = {ZURA_ACRO_FORM_HFT_SLOTS(ZURA_HFT_SLOT_INFO)};
#undef ZURA_HFT_SLOT_INFO

// Taking the array by reference lets the compiler deduce N from its type, so no length has to be
// passed and kept in step with the list. Passed by value the array would decay to a pointer and
// the length would be lost. Being constexpr, the function can be the condition of the four
// static_asserts below. It returns true when the rows are numbered 0, 1, 2 and so on without a
// gap, a repeat or a swap, the property that SlotOf depends on when it returns a position as a
// slot number.
template <size_t N>
constexpr bool SlotsInOrder(const HFTSlotInfo (&list)[N])
{
    // Walks the rows by position from 0 to N - 1. N comes from the array type, so the loop visits
    // each row and cannot run past the end, whichever list was passed. A line added to or removed
    // from the tail of a list leaves the numbering in order and passes this check. The slot count
    // in the comment above a list therefore has to be kept up to date by hand.
    for (size_t i = 0; i < N; ++i) {
        // The index is cast to the signed type of slot so that both sides of the comparison have
        // the same signedness; the longest list has 318 rows, far inside the range of int32_t.
        // Suppose the line for slot 12 were deleted from the PDEWrite list. Position 12 would then
        // hold the row numbered 13, and 13 != 12 gives the mismatch. A number used twice is caught
        // too: with two lines numbered 5 in a row, position 6 would hold 5.
        if (list[i].slot != static_cast<int32_t>(i)) {
            // Stops at the first row out of place, since a deleted or inserted line shifts all the
            // rows behind it and further mismatches would add nothing. The function hands back a
            // plain false, so the failing static_assert names the table but not the slot. To find
            // the spot, look for the first line in the list whose number does not follow the one
            // before it.
            return false;
        }
    }
    // Reached when each row sits at the position of its own number. From then on an index into the
    // array and a slot number are interchangeable: kDocgraph[5].slot is 5, and reading row k
    // describes slot k without a search. The names are not examined, so two entries exchanged
    // between two lines, with the numbers left as they were, would still give true. Keeping the
    // right name on a number is up to whoever edits the list.
    return true;
}
} // namespace slots_detail

// The handle slots by type, one enum per table (their types do not share a
// table): Slot::PDEFontRelease is the PDERead slot that releases a PDEFont.
namespace slots_detail {
// Expands to nothing, so an ENTRY line adds no enumerator. Such a slot has a name of its own in
// the table, and SlotOf finds it by that name. The separating comma is part of the four handle
// macros below and not of the dispatcher; if it were added for each line, the many empty
// expansions would leave stray commas in the enum and it would not compile.
#define ZURA_HFT_HANDLE_SLOT_ENTRY(slot, entry)
// Has to be defined although it produces nothing: the dispatcher pastes the kind to this prefix,
// and a kind without a macro would leave an undeclared name inside the enum braces. Dropping the
// argument also disposes of the (unnamed) placeholder, which could not become an enumerator. When
// a LATER line is given a handle kind, its entry has to be changed to a plain type name in the
// same edit, because the handle macros paste a suffix to it.
#define ZURA_HFT_HANDLE_SLOT_LATER(slot, entry)
// Taking both parameters and using neither keeps the calling shape the same for all kinds, so the
// dispatcher can pass slot and entry without knowing which kind it has. For slot 12 of the
// PDEWrite table the number 12 and the placeholder both vanish. The slot can still be reached by
// its number, which EntryAt accepts like that of any other slot.
#define ZURA_HFT_HANDLE_SLOT_NOOP(slot, entry)
// Slot 98 of the PDEWrite table is the one line that ends up here, and it leaves no name behind.
// Code that has to call it passes the number 98 to EntryAt together with the function type that
// fits the slot. Neither a ZURA::Slot name nor HFT_PDE_WRITE leads to it, and a search for
// "(unnamed)" stops earlier, at slot 12.
#define ZURA_HFT_HANDLE_SLOT_REFUSE(slot, entry)
// Pastes the suffix to the handle type and gives the enumerator the slot number: X(62, PDPage,
// ADDREF) yields PDPageAddRef = 62, with the comma that separates it from the next one. The entry
// has to be a plain identifier here, since a parenthesized placeholder cannot be pasted to a
// suffix. This is the counterpart of ZURA_HFT_SLOT_NAME_ADDREF, which throws the type away and
// keeps the name of the shared function, whereas this macro keeps the type.
#define ZURA_HFT_HANDLE_SLOT_ADDREF(slot, entry) entry##AddRef = slot,
// In the lists each RELEASE line stands directly after the ADDREF line of the same type, so
// PDEFontAddRef is 250 and PDEFontRelease is 251. Nothing checks this pairing. Code should use
// both names and not derive one slot from the other by adding 1, because a pair added later need
// not be adjacent. A type whose line is missing simply has no enumerator, and using the name then
// fails to compile.
#define ZURA_HFT_HANDLE_SLOT_RELEASE(slot, entry) entry##Release = slot,
// Yields PDAnnotEqual = 91, PDOCGEqual = 293, PDEElementEqual = 9, PDETextBlockEqual = 102 and
// AFPDFieldEqual = 98. The equality slot of a type need not follow its other two: PDOCG has ADDREF
// at 289 and RELEASE at 290, but EQUAL at 293, after two ENTRY slots. A type with no EQUAL line,
// such as PDPage, gets no such name. Neither does PDBookmark, whose equality function is an ENTRY
// slot found through SlotOf.
#define ZURA_HFT_HANDLE_SLOT_EQUAL(slot, entry) entry##Equal = slot,
// Yields PDEInlineImageCompare = 141 and PDEXObjectCompare = 224. For PDEInlineImage it is the
// sole enumerator: that type has no ADDREF, RELEASE or EQUAL line, so PDEInlineImageRelease does
// not exist and a use of it stops the build. A handle kind added to the lists beyond the present
// four would need a macro like this one with its own suffix, and a matching name macro in the
// earlier group.
#define ZURA_HFT_HANDLE_SLOT_COMPARE(slot, entry) entry##Compare = slot,
// Chooses one of the eight macros above by pasting the kind, which is how a single list can feed
// both the name arrays and these enums. X(251, PDEFont, RELEASE) first becomes
// ZURA_HFT_HANDLE_SLOT_RELEASE(251, PDEFont) and then PDEFontRelease = 251 with its comma. X(252,
// PDEFontGetKind, ENTRY) takes the same route and ends as nothing. A misspelled kind in a list
// shows up as a compile error at the arrays and enums built from it.
#define ZURA_HFT_HANDLE_SLOT(slot, entry, kind) ZURA_HFT_HANDLE_SLOT_##kind(slot, entry)
// The enum is unscoped with int32_t beneath it, so a value such as PDAnnotRelease converts by
// itself to the slot parameter of EntryAt. Being unscoped, it also puts its enumerators into
// slots_detail, beside those of the next three. The same type and kind listed twice, in one table
// or in two, is therefore a redefinition and does not compile. This list gives 22 names: AddRef
// and Release for ten types, and Equal for PDAnnot and PDOCG.
enum DocgraphHandleSlot : int32_t { ZURA_DOCGRAPH_HFT_SLOTS(ZURA_HFT_HANDLE_SLOT) };
// Gives 38 names, from PDEContentAddRef = 3 to PDEFontRelease = 251. The values are bare slot
// numbers that do not carry their table: once converted to int32_t, PDEFontRelease is just 251,
// and slot 251 of the Docgraph table holds HFTReturnNotSupported2 instead. The caller has to pair
// each name with the table whose list defines it; EntryAt takes any number and does not compare it
// with the table.
enum PDEReadHandleSlot : int32_t { ZURA_PDE_READ_HFT_SLOTS(ZURA_HFT_HANDLE_SLOT) };
// Comes out empty, because the PDEWrite list has no handle lines and its ENTRY, NOOP, REFUSE and
// LATER lines all expand to nothing. An enum without enumerators is legal, and so is naming it in
// a using enum declaration. Keeping it means that the first handle line added to that list gets
// its name in ZURA::Slot with no further edit here or there.
enum PDEWriteHandleSlot : int32_t { ZURA_PDE_WRITE_HFT_SLOTS(ZURA_HFT_HANDLE_SLOT) };
// Gives five names: AFActionFieldsDataAddRef = 5, AFActionFieldsDataRelease = 6, AFPDFieldAddRef =
// 96, AFPDFieldRelease = 97 and AFPDFieldEqual = 98. The dispatcher macro is undefined after this
// line, so the enum for a further table has to be written above that point. Such a table also
// needs its own using enum line in the Slot namespace; without it the names would stay inside
// slots_detail.
enum AcroFormHandleSlot : int32_t { ZURA_ACRO_FORM_HFT_SLOTS(ZURA_HFT_HANDLE_SLOT) };
#undef ZURA_HFT_HANDLE_SLOT
} // namespace slots_detail

namespace Slot {
using enum slots_detail::DocgraphHandleSlot;
using enum slots_detail::PDEReadHandleSlot;
using enum slots_detail::PDEWriteHandleSlot;
using enum slots_detail::AcroFormHandleSlot;
} // namespace Slot

// One table's slots, slot k at index k.
struct HFTTableInfo {
    // Repeats the row's own index in kHFTTables as an enumerator, so that code walking the array
    // can tell which table it is looking at. TableInfo does not read it: the lookup goes by
    // position. A row whose id differs from its index would therefore be returned for the wrong
    // table without a complaint, which makes the agreement of the two a rule for whoever edits the
    // rows.
    HFTTableId id;
    // Display name of the table, with the HFT suffix: "PDEReadHFT", where the enumerator is just
    // PDERead. SlotOf does not use it, and nothing here looks a table up by this text; the id is
    // the key. The same spelling is repeated by hand in the messages of the static_asserts, so a
    // renamed table needs both changed if the error text is to go on matching.
    std::string_view name;
    // Points at the first row of one of the four arrays in slots_detail and owns nothing; the
    // arrays are constants with static storage, so there is nothing to free. The array's length is
    // lost when it turns into a pointer, which is why size stands beside it and the two have to
    // come from the same array. Valid indexes run from 0 to size - 1. With the Docgraph row,
    // slots[63].entry is "HFTHandleRelease".
    const HFTSlotInfo* slots;
    // Number of rows behind slots, which is one more than the highest slot number: 318, 271, 176
    // and 162 for the four tables. It is taken from the array with std::size, so it follows the
    // list when a slot is appended. It describes this header's list; EntryAt neither takes it nor
    // checks against it, so a caller with a slot number from elsewhere has to compare it with size
    // itself.
    int32_t size;
};

// The rows stand in the order of the HFTTableId values, which is what lets TableInfo index without
// a search; swapping two rows would make each of the two ids describe the other's table. The outer
// braces belong to std::array and the inner ones to the array it wraps. A fifth table needs the 4
// raised, a row added at the end, an enumerator with the value 4, and the arrays, enum and
// static_assert that the other tables have. Each row must name the same array twice, once for the
// pointer and once for its size.
inline constexpr std::array<HFTTableInfo, 4> kHFTTables = {{
    {HFTTableId::Docgraph, "DocgraphHFT", slots_detail::kDocgraph, int32_t(std::size(slots_detail::kDocgraph))},
    {HFTTableId::PDERead, "PDEReadHFT", slots_detail::kPDERead, int32_t(std::size(slots_detail::kPDERead))},
    {HFTTableId::PDEWrite, "PDEWriteHFT", slots_detail::kPDEWrite, int32_t(std::size(slots_detail::kPDEWrite))},
    {HFTTableId::AcroForm, "AcroFormHFT", slots_detail::kAcroForm, int32_t(std::size(slots_detail::kAcroForm))},
}};

// Runs while compiling, in each C++ source file that includes the header, so a list with its
// numbers out of step cannot reach a program. C sources see the list macros but not this check. It
// guards the step from position to slot number in SlotOf: without it, a lost line would silently
// turn each later lookup into the slot before the right one. In this list losing slot 57 would
// move 260 slots, 58 to 317.
static_assert(slots_detail::SlotsInOrder(slots_detail::kDocgraph), "DocgraphHFT slots out of order");
// The names in this list are what clients search for, but the check reads the numbers alone.
// Handing slot 253 to another entry in place passes as long as the number stays. Inserting a new
// line in the middle fails, whether it repeats a number or the lines behind it keep theirs. New
// slots thus go to the end, as 271 and up, which leaves the numbers already compiled into clients
// alone.
static_assert(slots_detail::SlotsInOrder(slots_detail::kPDERead), "PDEReadHFT slots out of order");
// Explains why the placeholders have lines at all. Slots 12, 44, 98, 113 and 140 have no name, but
// each has to hold its place; leaving out the line for 12 would put the row numbered 13 at
// position 12 and fail here. It would be no cure to renumber the rest, since that would change the
// meaning of 163 slots, 13 to 175, for modules built with the old numbers.
static_assert(slots_detail::SlotsInOrder(slots_detail::kPDEWrite), "PDEWriteHFT slots out of order");
// Repeated entries pass, because names are not compared: AFChoiceWidgetGetItemCount stands at both
// 87 and 89 of this list, and HFTReturnNotSupported3 at 44 and 46. Of the four checks each covers
// its own array, so a failure points at one list. A table added later has no protection until it
// gets a line of its own here, even if its row in kHFTTables is in place.
static_assert(slots_detail::SlotsInOrder(slots_detail::kAcroForm), "AcroFormHFT slots out of order");

// Works both while compiling and at run time: SlotOf calls it with a constant id, and ordinary
// code may pass a variable. It returns a reference to a row of the constant array, not a copy, and
// the reference stays valid because the array has static storage. The id has to be one of the four
// enumerators. There is no value for an unknown table, so a number that came from outside must be
// checked before it is cast to HFTTableId.
constexpr const HFTTableInfo& TableInfo(HFTTableId id)
{
    // The enumerator's value is the index, so HFTTableId::PDEWrite, which is 2, picks the third
    // row. A scoped enum does not convert to an integer by itself, hence the cast. The subscript
    // of std::array is not range-checked at run time; in a constant expression, as when SlotOf
    // calls this, an id beyond the last row is rejected by the compiler instead.
    return kHFTTables[static_cast<size_t>(id)];
}

// The first slot of the table that holds the entry; compiling a lookup of a
// name the table does not hold fails.
consteval int32_t SlotOf(HFTTableId id, std::string_view entry)
{
    // Since SlotOf is consteval, both arguments have to be known while compiling, and the caller
    // is left with a plain constant: no search and no string comparison happens when the program
    // runs. Reading the row here is allowed because kHFTTables and the arrays it points to are
    // constexpr. A name known only at run time cannot use this function; such code has to walk
    // TableInfo(id).slots itself and decide what to do when nothing matches.
    const HFTTableInfo& table = TableInfo(id);
    // Goes upward from slot 0, and this order decides which slot wins when a name occurs more than
    // once. The bound is the size recorded with the table, so the pointer is not read past its
    // array. A name at the very end costs a full pass, for instance 318 steps for
    // PDPageGetAnnotArrayIndex, but the compiler does that work and the program does not. The
    // index is an int32_t because it is also the result.
    for (int32_t i = 0; i < table.size; ++i) {
        // Compares length and characters, with case counted, so the name has to be written in
        // full: "PDDoc" does not match "PDDocOpen". For a handle slot the recorded text is the
        // shared function's name. Searching for "PDPageRelease" therefore finds nothing, and
        // "HFTHandleRelease" finds the first type's slot, 63 in the Docgraph table. To reach the
        // slot of a given type use ZURA::Slot, where PDAnnotRelease is 90.
        if (table.slots[i].entry == entry) {
            // Returns the position and not the row's slot member; the static_asserts above have
            // proved the two equal. Later slots with the same name stay out of reach by name:
            // HFTCheckedNotSupported2 stands at 57 and 59 in the Docgraph table and gives 57, and
            // AFChoiceWidgetGetItemCount in AcroForm gives 87, not 89. An entry moved to a second,
            // lower slot would change the result for its callers as soon as they are compiled
            // again.
            return i;
        }
    }
    // Reached when the loop ends without a match. A throw cannot be part of a constant expression,
    // so the consteval call becomes ill-formed and the build stops at the place of the lookup; no
    // exception is ever raised in a running program. This turns a mistyped name, or a name looked
    // up in the wrong table, into a compile error instead of a wrong slot number. It also spares
    // callers a "not found" value that they would have to test.
    throw "no such entry in the table";
}

// The entry at a slot as its own function type.
template <class Proc>
Proc* EntryAt(HFTTable table, int32_t slot)
{
    // Reads one element of the caller's table and gives it back its function type; Proc is the
    // function type itself and the result is a pointer to it. Neither the slot's range nor the fit
    // of Proc is checked, and calling a function through the wrong type is undefined behaviour.
    // HFT_ENTRY avoids that by making both the type and the slot from one name. Called directly,
    // as with a ZURA::Slot value, it relies on the caller to give the type of the shared handle
    // function and the table the slot belongs to.
    return reinterpret_cast<Proc*>(table[slot]);
}

} // namespace ZURA

// Entry `Name` of a table, as its own function type (the first slot that
// holds it): HFT_DOCGRAPH(table, PDDocOpen)(&params, &doc).
#define HFT_ENTRY(table, Id, Name) (::ZURA::EntryAt<Name##Proc>((table), ::ZURA::SlotOf(::ZURA::HFTTableId::Id, #Name)))
// HFT_DOCGRAPH(table, PDDocOpen) names the type PDDocOpenProc and searches for "PDDocOpen", which
// gives slot 5, so the result is the function pointer at table[5]. The slot is a constant, while
// the table is read each time the expression runs. Name is expanded once on its way into
// HFT_ENTRY, so a macro with the name of an entry would change both the type and the search text.
// The Proc type has to be visible where the macro is used.
#define HFT_DOCGRAPH(table, Name) HFT_ENTRY(table, Docgraph, Name)
// The prefix of a name does not tell its table. PDPageGetReadOnlyContent (slot 0) and
// PDAnnotSetAppearanceXObject (slot 248) are here and not in the Docgraph table, although other
// PDPage and PDAnnot entries are there. A name asked of the wrong table does not compile. Handle
// functions are a special case: HFT_PDE_READ(table, HFTHandleRelease) compiles and gives slot 4,
// the one for PDEContent, so for another type pass its ZURA::Slot value to EntryAt.
#define HFT_PDE_READ(table, Name) HFT_ENTRY(table, PDERead, Name)
// HFT_PDE_WRITE(table, PDEFontCreate) gives slot 175, and PDPageGetContent gives slot 0. The id
// chosen by the macro and the table passed to it have to belong together, and the compiler cannot
// check that. With the PDERead table passed by mistake, slot 175 would fetch
// PDETilingPatternGetTilingType and call it as PDEFontCreate. The unnamed slots of this table
// cannot be written as Name and have to be fetched with EntryAt and their number.
#define HFT_PDE_WRITE(table, Name) HFT_ENTRY(table, PDEWrite, Name)
// HFT_ACRO_FORM(table, AFPDDocIsSigned) gives slot 153. Some names occur in all four tables at
// different slots, so the choice of macro decides the number: HFTCheckedNotSupported2 is 100 here,
// 57 in the Docgraph table, 253 in PDERead and 114 in PDEWrite. The result is an ordinary function
// pointer that can be called at once or kept in a variable, for as long as the module that filled
// the table stays loaded.
#define HFT_ACRO_FORM(table, Name) HFT_ENTRY(table, AcroForm, Name)
#endif
